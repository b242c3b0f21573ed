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
private_network "$@"
# The dashboard always polls the game client on this port.
if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi

make_work_dir lanewatch-e2e
mkdir -p "$work/run" "$work/home" "$work/config"
summoner_port=$(free_port) || fail "no free port for the summoner service"
start_peer "$summoner_port" "$work/summoners.log" "$BIN_DIR/lanewatch-demo-summoners" --port "$summoner_port"

# A clean environment: no user configuration, no LANEWATCH_* variables from the caller.
tmx new-session -d -s dash -x 120 -y 40 -c "$work/run" \
  env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" TERM=screen-256color LANG=C.UTF-8 \
  PS1='$ ' bash --norc --noprofile
tmx set-option -t dash status off >/dev/null
tmx resize-window -t dash -x 120 -y 40 2>/dev/null || true
tmx send-keys -t dash "'$BIN_DIR/lanewatch' --url http://127.0.0.1:$summoner_port --no-update-check --poll-interval 1; echo EXIT=\$?; stty -a >'$work/stty-after.txt'" Enter

echo "-- waiting screen, spinner advancing"
wait_for_text dash "Waiting for game to start..." 20
above_status() { screen_of "$1" | head -n 39; }
wait_for_change 10 "$(above_status dash)" above_status dash || fail "the waiting spinner did not move"
status_line dash | grep -qF "Waiting for game to start..." || fail "status bar: $(status_line dash)"
screen_of dash | grep -qF " lanewatch " || fail "waiting box title missing"

echo "-- a toggle while waiting changes nothing visible"
tmx send-keys -t dash 2
sleep 0.4
screen_of dash | grep -qF "Waiting for game to start..." || fail "waiting screen left after a toggle"
tmx send-keys -t dash 2

echo "-- the match starts"
# 12 minutes of game time at 30x: about 24 s of real time, then 4 s of the final state.
"$BIN_DIR/lanewatch-demo-game" --port 2999 --speed 30 --length 12 --loading 1 --ended 4 --no-game 3600 \
  >"$work/game.log" 2>&1 &
pids+=($!)
wait_for_text dash "In game — " 20
wait_for_text dash "Game Start!" 20
for title in " Events " " CS/min " " Summoners "; do
  screen_of dash | grep -qF "$title" || fail "in-game screen lacks the box '$title'"
done
wait_for_change 10 "$(status_line dash)" status_line dash || fail "the game clock did not advance"
clock2=$(status_line dash)
echo "$clock2" | grep -qE "In game — [0-9]+:[0-5][0-9]" || fail "clock format: $clock2"

echo "-- panel switches"
toggle() {  # key, box title
  tmx send-keys -t dash "$1"
  wait_for_no_text dash "$2" 20 || fail "key $1 did not hide '$2'"
  tmx send-keys -t dash "$1"
  wait_for_text dash "$2" 20 || fail "key $1 did not bring '$2' back"
}
toggle 1 " CS/min "
toggle 2 " Events "
toggle 3 " Summoners "

echo "-- upper-case Q does not quit"
tmx send-keys -t dash Q
sleep 0.5
screen_of dash | grep -qF "EXIT=" && fail "Q ended the program"

echo "-- save, then preview the snapshot"
tmx send-keys -t dash s
wait_for_text dash "Saved live client data to live-client-data-" 20
snapshot=$(find "$work/run" -maxdepth 1 -name 'live-client-data-*.json' | head -n 1)
[ -n "$snapshot" ] || fail "no snapshot file in the working directory"
name=$(basename "$snapshot")
[[ "$name" =~ ^live-client-data-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.json$ ]] || fail "file name $name"
[ "$(tail -c 1 "$snapshot" | od -An -c | tr -d ' ')" = "}" ] || fail "snapshot does not end with its closing brace"

tmx new-window -d -t dash -n preview -c "$work/run" \
  env -i PATH="$PATH" HOME="$work/home" TERM=screen-256color LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile
tmx send-keys -t dash:preview "'$BIN_DIR/lanewatch' --preview '$name'; echo PREVIEW_EXIT=\$?" Enter
wait_for_text dash:preview "Preview: $name — Press q to quit" 20
wait_for_text dash:preview "Game Start!" 20
tmx send-keys -t dash:preview Q
sleep 0.5
screen_of dash:preview | grep -qF "PREVIEW_EXIT=" && fail "Q ended the preview"
tmx send-keys -t dash:preview q
wait_for_text dash:preview "PREVIEW_EXIT=0" 20

echo "-- the match ends: the after-game screen stays, the status bar waits again"
wait_for_text dash "Game Over" 40
# The finished match goes to the history first (its message stays 5 s).
wait_for_text dash "Match saved to history (CS " 20
wait_for_text dash "Waiting for game to start..." 20
status_line dash | grep -qF "Waiting for game to start..." || fail "status bar after the game: $(status_line dash)"
screen_of dash | grep -qF " Events " || fail "the finished match was not kept on screen"
screen_of dash | grep -qF "Game Over" || fail "the finished match's events were not kept"

echo "-- after the save message's 5 s, s without live data"
tmx send-keys -t dash s
wait_for_text dash "Save failed: no live data available yet" 20

echo "-- q restores the terminal"
tmx send-keys -t dash q
wait_for_text dash "EXIT=0" 20
[ "$(tmx display-message -p -t dash '#{alternate_on}')" = "0" ] || fail "still on the alternate screen"
[ "$(tmx display-message -p -t dash '#{cursor_flag}')" = "1" ] || fail "cursor still hidden"
# Read straight after the exit, before the shell's line editor touches the modes again.
for _ in $(seq 1 100); do [ -s "$work/stty-after.txt" ] && break; sleep 0.2; done
modes=$(tr ' ;' '\n\n' <"$work/stty-after.txt" | grep -xE -- '-?(icanon|echo)' | tr '\n' ' ')
[[ " $modes " == *" icanon "* && " $modes " == *" echo "* ]] || fail "terminal modes after exit: $modes"

echo "PASS"
