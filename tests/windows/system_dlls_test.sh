#!/usr/bin/env bash
# lanewatch.exe imports only DLLs that every Windows 10/11 has: the C++ runtime, threads and
# every library are linked in, so the zip holds the exe alone.
set -u
objdump=$1
exe=$2
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|ws2_32|crypt32|bcrypt|secur32|msvcrt|dwmapi|version|winmm|ntdll|shlwapi|iphlpapi|normaliz|wldap32|api-ms-win-[a-z0-9-]+)\.dll$'
dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "FAIL: no imports listed for $exe"; exit 1; }
bad=$(tr 'A-Z' 'a-z' <<<"$dlls" | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then
  echo "FAIL: $exe needs DLLs that are not part of Windows:"; sed 's/^/    /' <<<"$bad"
  exit 1
fi
echo "imports: $(tr '\n' ' ' <<<"$dlls")"
