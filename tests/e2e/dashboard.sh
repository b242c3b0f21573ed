#!/usr/bin/env bash
# The dashboard against the demo game client and the demo summoner service, driven in tmux:
# waiting screen, a whole match, the panel switches, a saved snapshot shown with --preview,
# the after-game screen, and a clean terminal after "q".
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
need_built lanewatch lanewatch-demo-game lanewatch-demo-summoners
private_game_network "$@"

make_work_dir lanewatch-e2e
mkdir -p "$work/run"
start_summoners
start_session dash 120 40 "$work/run"
tmx send-keys -t dash "'$BIN_DIR/lanewatch' --url http://127.0.0.1:$summoner_port --no-update-check --poll-interval 1; echo EXIT=\$?; stty -a >'$work/stty-after.txt'" Enter

echo "-- waiting screen, spinner advancing"
wait_for_text dash "Waiting for game to start..." 20
above_status() { screen_of "$1" | head -n 39; }
wait_for_change 10 "$(above_status dash)" above_status dash || fail "the waiting spinner did not move"
status_line dash | grep -qF "Waiting for game to start..." || fail "status bar: $(status_line dash)"
screen_has dash " lanewatch " || fail "waiting box title missing"

echo "-- a toggle while waiting changes nothing visible"
tmx send-keys -t dash 2
sleep 0.4
screen_has dash "Waiting for game to start..." || fail "waiting screen left after a toggle"
tmx send-keys -t dash 2

echo "-- the match starts"
# 12 minutes of game time at 30x: about 24 s of real time, then 4 s of the final state.
start_game game.log --speed 30 --length 12 --loading 1 --ended 4 --no-game 3600
expect_in_game dash 20 10

echo "-- panel switches"
toggle dash 1 " CS/min "
toggle dash 2 " Events "
toggle dash 3 " Summoners "

echo "-- upper-case Q does not quit"
tmx send-keys -t dash Q
still_lacks dash "EXIT=" 0.5 || fail "Q ended the program"

echo "-- save, then preview the snapshot"
press dash s "Saved live client data to live-client-data-"
snapshot=$(find "$work/run" -maxdepth 1 -name 'live-client-data-*.json' | head -n 1)
[ -n "$snapshot" ] || fail "no snapshot file in the working directory"
name=$(basename "$snapshot")
[[ "$name" =~ ^live-client-data-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.json$ ]] || fail "file name $name"
[ "$(tail -c 1 "$snapshot" | od -An -c | tr -d ' ')" = "}" ] || fail "snapshot does not end with its closing brace"

start_window dash preview "$work/run"
tmx send-keys -t dash:preview "'$BIN_DIR/lanewatch' --preview '$name'; echo PREVIEW_EXIT=\$?" Enter
wait_for_text dash:preview "Preview: $name — Press q to quit" 20
wait_for_text dash:preview "Game Start!" 20
tmx send-keys -t dash:preview Q
still_lacks dash:preview "PREVIEW_EXIT=" 0.5 || fail "Q ended the preview"
press dash:preview q "PREVIEW_EXIT=0"

echo "-- the match ends: the after-game screen stays, the status bar waits again"
wait_for_text dash "Game Over" 40
# The finished match goes to the history first (its message stays 5 s).
wait_for_text dash "Match saved to history (CS " 20
wait_for_text dash "Waiting for game to start..." 20
status_line dash | grep -qF "Waiting for game to start..." || fail "status bar after the game: $(status_line dash)"
screen_has dash " Events " || fail "the finished match was not kept on screen"
screen_has dash "Game Over" || fail "the finished match's events were not kept"

echo "-- after the save message's 5 s, s without live data"
press dash s "Save failed: no live data available yet"

echo "-- q restores the terminal"
press dash q "EXIT=0"
expect_terminal_back dash
# Read straight after the exit, before the shell's line editor touches the modes again.
wait_until 20 test -s "$work/stty-after.txt" || true
modes=$(tr ' ;' '\n\n' <"$work/stty-after.txt" | grep -xE -- '-?(icanon|echo)' | tr '\n' ' ')
[[ " $modes " == *" icanon "* && " $modes " == *" echo "* ]] || fail "terminal modes after exit: $modes"

echo "PASS"
