# Helpers for the scripts that run the Windows build under wine, after tmux_helpers.bash. Sourced,
# not run.

# Skips the test unless wine and its tools are installed.
need_wine() { need_commands wine wineboot wineserver; }

# Makes a wine prefix of its own in $work (after make_work_dir) and points WINEPREFIX at it; every
# process of it ends when the script exits, before the folder goes.
make_wine_prefix() {
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all
  exit_steps+=(stop_wine_prefix)
  # Set up before there is a display: with one, its start-up leaves the desktop process running,
  # and waiting for the prefix to settle would never end.
  env -u DISPLAY wineboot -i >/dev/null 2>&1
  wineserver -w
}
stop_wine_prefix() { wineserver -k 2>/dev/null || true; }
