#!/usr/bin/env bash
# A match the system ends: closing the terminal (SIGHUP) and SIGTERM, each six game minutes
# into a match, leave exactly one unfinished record of it, synced, before the process is gone.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux python3
need_built lanewatch lanewatch-demo-game lanewatch-demo-summoners
private_game_network "$@"

make_work_dir lanewatch-e2e-close
mkdir -p "$work/run"
history="$work/home/.local/share/lanewatch/history.jsonl"
start_summoners
lines_in() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
# The lanewatch process the shell of session $1 runs.
dashboard_pid() { pgrep -P "$(tmx display-message -p -t "$1" '#{pane_pid}')" -x lanewatch; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# Starts the dashboard in a new session $1 beside a match that is six minutes in.
watch_match() {
  start_game "$1.log" --start 6 --length 30 --loading 0 --no-game 3600
  start_session "$1" 120 40 "$work/run"
  run_dashboard "$1" --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1
  wait_for_pattern "$1" "In game — [6-9]:" 30
  wait_until 10 dashboard_pid "$1" >/dev/null || fail "no lanewatch process in $1"
  pid=$(dashboard_pid "$1")
}

# Waits for the process to end; then the history must hold $1 lines, the last unfinished.
expect_recorded() {
  wait_until 10 gone "$pid" || fail "$2: lanewatch still runs"
  [ "$(lines_in "$history")" = "$1" ] || fail "$2: $(lines_in "$history") lines of history"
  tail -n 1 "$history" | python3 -c '
import json, sys
r = json.loads(sys.stdin.readline())
assert r["result"] == "unfinished", r
assert r["champion"] == "Ahri" and r["length_s"] >= 360, r
' || fail "$2: the record: $(tail -n 1 "$history")"
  stop_peer "$game_pid"
}

echo "-- closing the terminal records the match"
watch_match hangup
tmx kill-session -t hangup
expect_recorded 1 "SIGHUP"

echo "-- SIGTERM records the match and gives the terminal back"
watch_match term
kill -TERM "$pid"
wait_for_text term "EXIT=0" 15
expect_terminal_back term "after SIGTERM"
expect_recorded 2 "SIGTERM"

echo "PASS"
