#!/usr/bin/env bash
# The Windows platform tests that need a screen, under wine on a private Xvfb display: the
# capture layer against the fake game window (wine's GDI reads the X screen, so the window is
# found, its monitor resolved and its counter read back as on Windows), and the console backend
# on a console of its own (wine shows a new console only in a window). Runs in the Windows build
# (BIN_DIR holds the .exe files).
set -euo pipefail

: "${BIN_DIR:?BIN_DIR must name the folder with the built executables}"
tests=(platform_capture_test.exe platform_console_test.exe)
[ -f "$BIN_DIR/${tests[0]}" ] || { echo "SKIP: not a Windows build ($BIN_DIR/${tests[0]})"; exit 77; }
for tool in wine wineboot wineserver Xvfb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-e2e-wine-platform.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true  # this run's private prefix only
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT

# The prefix first: with a display its start-up keeps the desktop process running.
env -u DISPLAY wineboot -i >/dev/null 2>&1
wineserver -w
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "FAIL: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# Every test must run: none may be skipped for want of a display here.
status=0
for test in "${tests[@]}"; do
  echo "-- $test"
  wine "$BIN_DIR/$test" </dev/null >"$work/out.txt" 2>&1 || true
  grep -E '^\[ +(OK|FAILED|SKIPPED) +\]' "$work/out.txt" || true
  if ! grep -q '^\[  PASSED  \]' "$work/out.txt" || grep -qE '^\[  (FAILED|SKIPPED) +\]' "$work/out.txt"; then
    echo "FAIL: $test did not pass every test:" >&2
    cat "$work/out.txt" >&2
    status=1
  fi
done
((status == 0)) && echo "PASS"
exit "$status"
