#!/usr/bin/env bash
# A settings file the program ignores says so on screen: the status bar names the first
# reason for 10 s (longer than a save result's 5 s), and the key help marks the file.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
need_built lanewatch
private_game_network "$@"

make_work_dir lanewatch-ignored
mkdir -p "$work/run" "$work/config/lanewatch"
printf 'region = euw\n' >"$work/config/lanewatch/config.toml"
# Wide enough for the whole message beside the keys hint.
start_session ignored 140 24 "$work/run"
run_dashboard ignored --url http://127.0.0.1:9 --no-update-check --no-history

echo "-- the status bar says why, in the player's words"
message='Settings file ignored: line 1, column 10: text values go in quotes: region = "euw". Run lanewatch --check-config'
wait_for_text ignored "$message" 20 || fail "no word of the ignored file"
status_line ignored | grep -qF "$message" || fail "not on the status bar: $(status_line ignored)"
started=$SECONDS

echo "-- the key help marks the file"
press ignored '?' " Keys: waiting for a game " 10 || fail "no help"
screen_has ignored "Region: NA1   Settings file ignored:" || fail "the help does not mark the file ignored"
screen_has ignored "  $work/config/lanewatch/config.toml" || fail "the help does not name the file"
press_away ignored q " Keys: " 10

echo "-- it lasts 10 s, then the status bar says what it waits for"
sleep $((started + 7 - SECONDS))
status_line ignored | grep -qF "$message" || fail "gone before 7 s: $(status_line ignored)"
waiting_on_status_bar() { status_line ignored | grep -qF "Waiting for game to start..."; }
wait_until 6 waiting_on_status_bar || fail "still there after 10 s: $(status_line ignored)"
[ $((SECONDS - started)) -ge 8 ] || fail "gone after $((SECONDS - started)) s"
press ignored q "EXIT=0"
echo "PASS"
