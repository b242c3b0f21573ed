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

private_network "$@"
# The dashboard polls the game client on this port; a game there would leave the waiting screen.
if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi

make_work_dir lanewatch-notice
cd "$work"

port=$(free_port) || fail "no free port"
printf 'not a program\n' >"$work/program"
start_peer "$port" "$work/demo.log" "$BIN_DIR/lanewatch-demo-release" --port "$port" --program "$work/program" \
  --packaging plain
mkdir -p "$work/home" "$work/config/lanewatch"

tmx new-session -d -s dash -x 120 -y 30 -c "$work" \
  env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" TERM=screen-256color LANG=C.UTF-8 \
  LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" PS1='$ ' bash --norc --noprofile
tmx set-option -t dash status off >/dev/null

list_requests() { grep -c 'GET /api/v1/repos/quillon/lanewatch/releases' "$work/demo.log" || true; }
# Runs the dashboard with the given options until its waiting screen shows, for $2 seconds.
dashboard() {
  local options=$1 seconds=$2
  tmx send-keys -t dash "clear; '$BIN_DIR/lanewatch' $options; echo EXIT=\$?" Enter
  wait_for_text dash "Waiting for game to start..." 20
  sleep "$seconds"
}
quit() {
  tmx send-keys -t dash q
  wait_for_text dash "EXIT=0" 20
}

echo "-- the status bar announces the newer release"
dashboard "" 0
wait_for_text dash "update available: v1.4.0 — run lanewatch --update" 20
status_line dash | grep -qF "update available: v1.4.0 — run lanewatch --update" ||
  fail "the notice is not on the status bar: $(status_line dash)"
quit
[ "$(list_requests)" = 1 ] || fail "expected one list request, the server saw $(list_requests)"

echo "-- --no-update-check sends nothing"
dashboard "--no-update-check" 2
screen_of dash | grep -qF "update available" && fail "a notice without a check"
quit
[ "$(list_requests)" = 1 ] || fail "--no-update-check still asked the server"

echo "-- update_check = false sends nothing"
printf 'update_check = false\n' >"$work/config/lanewatch/config.toml"
dashboard "" 2
quit
[ "$(list_requests)" = 1 ] || fail "update_check = false still asked the server"

echo "PASS"
