#!/usr/bin/env bash
# The Windows platform tests that need a screen, under wine on a private Xvfb display: the
# capture layer against the fake game window (wine's GDI reads the X screen, so the window is
# found, its monitor resolved and its counter read back as on Windows), and the console backend
# on a console of its own (wine shows a new console only in a window). Runs in the Windows build
# (BIN_DIR holds the .exe files).
set -euo pipefail

: "${BIN_DIR:?BIN_DIR must name the folder with the built executables}"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/../e2e/tmux_helpers.bash"
# shellcheck source=tests/e2e/wine_helpers.bash
source "$here/../e2e/wine_helpers.bash"
tests=(platform_capture_test.exe platform_console_test.exe)
[ -f "$BIN_DIR/${tests[0]}" ] || { echo "SKIP: not a Windows build ($BIN_DIR/${tests[0]})"; exit 77; }
need_wine
need_commands Xvfb

make_work_dir lanewatch-e2e-wine-platform
make_wine_prefix
start_xvfb
export DISPLAY=$display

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
