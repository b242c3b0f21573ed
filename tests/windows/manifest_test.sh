#!/usr/bin/env bash
# The application manifest inside lanewatch.exe: the settings Windows reads from it at start.
# (Wine honours none of them; what they change shows only on Windows.)
set -u
exe=$1
failures=0
for setting in \
  '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' \
  '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
  '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>'; do
  if ! grep -qaF -- "$setting" "$exe"; then
    echo "FAIL: the manifest lacks $setting"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "PASS"
[ "$failures" -eq 0 ]
