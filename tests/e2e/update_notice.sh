#!/usr/bin/env bash
# The start-up release check end to end: the dashboard's status bar announces a newer
# release from the demo release server, and with --no-update-check or update_check = false
# in the configuration file the program sends no request at all.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
need_built lanewatch lanewatch-demo-release
# The dashboard polls the game client on this port; a game there would leave the waiting screen.
private_game_network "$@"

make_work_dir lanewatch-notice
cd "$work"
printf 'not a program\n' >"$work/program"
start_release_server --program "$work/program" --packaging plain
mkdir -p "$work/config/lanewatch"
start_session dash 120 30 "$work" LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port"

list_requests() { grep -c 'GET /api/v1/repos/quillon/lanewatch/releases' "$work/demo.log" || true; }
# Runs the dashboard with the given options until its waiting screen shows, for $2 seconds.
dashboard() {
  local options=$1 seconds=$2
  tmx send-keys -t dash "clear; '$BIN_DIR/lanewatch' $options; echo EXIT=\$?" Enter
  wait_for_text dash "Waiting for game to start..." 20
  sleep "$seconds"
}
quit() { press dash q "EXIT=0"; }

echo "-- the status bar announces the newer release"
dashboard "" 0
wait_for_text dash "update available: v1.4.0 — run lanewatch --update" 20
status_line dash | grep -qF "update available: v1.4.0 — run lanewatch --update" ||
  fail "the notice is not on the status bar: $(status_line dash)"
quit
[ "$(list_requests)" = 1 ] || fail "expected one list request, the server saw $(list_requests)"

echo "-- --no-update-check sends nothing"
dashboard "--no-update-check" 2
screen_has dash "update available" && fail "a notice without a check"
quit
[ "$(list_requests)" = 1 ] || fail "--no-update-check still asked the server"

echo "-- update_check = false sends nothing"
printf 'update_check = false\n' >"$work/config/lanewatch/config.toml"
dashboard "" 2
quit
[ "$(list_requests)" = 1 ] || fail "update_check = false still asked the server"

echo "PASS"
