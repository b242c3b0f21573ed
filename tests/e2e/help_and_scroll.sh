#!/usr/bin/env bash
# A new player's keys at 80x24 in tmux: "?" shows the key help on the waiting screen, the
# dashboard and the preview, and the next key only closes it; the preview of a long answer
# scrolls to its oldest event and back.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
need_built lanewatch lanewatch-demo-game
private_network "$@"
if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi

make_work_dir lanewatch-help
mkdir -p "$work/run" "$work/home" "$work/config"
start_shell() {  # window name
  tmx new-window -d -t help -n "$1" -c "$work/run" \
    env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" TERM=screen-256color LANG=C.UTF-8 \
    PS1='$ ' bash --norc --noprofile
}
tmx new-session -d -s help -x 80 -y 24 -n keep bash --norc --noprofile
tmx set-option -t help status off >/dev/null
tmx set-option -t help window-size manual >/dev/null 2>&1 || true
start_shell dash
tmx resize-window -t help:dash -x 80 -y 24 2>/dev/null || true
# Nothing answers on this port: the lookups fail quietly, and nothing leaves the machine.
tmx send-keys -t help:dash "'$BIN_DIR/lanewatch' --url http://127.0.0.1:9 --no-update-check --poll-interval 1; echo EXIT=\$?" Enter

echo "-- ? on the waiting screen"
wait_for_text help:dash "Waiting for game to start..." 20
tmx send-keys -t help:dash '?'
wait_for_text help:dash " Keys: waiting for a game " 10
for text in "q      quit" "?, F1  show this help" "port 2999 only during a match" "Settings: $work/config/lanewatch/config.toml" \
  "Press any key to close this help."; do
  screen_of help:dash | grep -qF -- "$text" || fail "waiting help lacks '$text'"
done
# The screen under the help keeps updating: the status bar's spinner still turns.
status_line help:dash | grep -qF "Waiting for game to start..." || fail "status bar under the help: $(status_line help:dash)"
tmx send-keys -t help:dash q  # closes the help only
wait_for_no_text help:dash " Keys: " 10
sleep 0.4
screen_of help:dash | grep -qF "EXIT=" && fail "the key that closed the help also quit"

echo "-- ? on the dashboard, with a panel hidden"
"$BIN_DIR/lanewatch-demo-game" --port 2999 --speed 30 --length 30 --loading 1 --ended 4 --no-game 3600 \
  >"$work/game.log" 2>&1 &
pids+=($!)
wait_for_text help:dash "Game Start!" 30
tmx send-keys -t help:dash 2
wait_for_no_text help:dash " Events " 10
tmx send-keys -t help:dash F1
wait_for_text help:dash " Keys: dashboard " 10
for text in "Hidden now: the events panel (press 2), the match panel (press 4)." "CS (OCR): read off the game's screen" "CS (API): from the game client"; do
  screen_of help:dash | grep -qF -- "$text" || fail "dashboard help lacks '$text'"
done
wait_for_change 10 "$(status_line help:dash)" status_line help:dash || fail "the game clock stopped under the help"
tmx send-keys -t help:dash 2  # closes the help; the events panel stays hidden
wait_for_no_text help:dash " Keys: " 10
sleep 0.4
screen_of help:dash | grep -qF " Events " && fail "the key that closed the help also toggled the events panel"
tmx send-keys -t help:dash s
wait_for_text help:dash "Saved live client data to live-client-data-" 20
tmx send-keys -t help:dash q
wait_for_text help:dash "EXIT=0" 20

echo "-- the preview of a long answer scrolls to its oldest event"
snapshot=$(find "$work/run" -maxdepth 1 -name 'live-client-data-*.json' | head -n 1)
[ -n "$snapshot" ] || fail "no snapshot saved"
# A long answer: 57 events, more than one page holds.
{
  printf '{"activePlayer": {"riotIdGameName": "Demo"}, "allPlayers": [], "gameData": {"gameTime": 1800.0},\n'
  printf '"events": {"Events": [{"EventName": "GameStart", "EventTime": 0.0}'
  for i in $(seq 1 56); do
    printf ', {"EventName": "DragonKill", "EventTime": %d.0, "KillerName": "Killer%d", "DragonType": "Fire"}' $((i * 30)) "$i"
  done
  printf ']}}\n'
} >"$work/run/long.json"
start_shell preview
tmx resize-window -t help:preview -x 80 -y 24 2>/dev/null || true
tmx send-keys -t help:preview "'$BIN_DIR/lanewatch' --preview long.json; echo PREVIEW_EXIT=\$?" Enter
wait_for_text help:preview "Preview: long.json — Press q to quit" 20
rows=$(tmx display-message -p -t help:preview '#{pane_height}')
page=$((rows - 3))
wait_for_text help:preview "Events 1–$page of 57" 10
screen_of help:preview | grep -qF "Game Start!" && fail "the oldest event fits on the first page; the test needs a longer answer"
tmx send-keys -t help:preview End
wait_for_text help:preview "Events $((57 - page + 1))–57 of 57" 10
wait_for_text help:preview "Game Start!" 10
tmx send-keys -t help:preview PPage
wait_for_text help:preview "Events $((57 - 2 * page + 1))–$((57 - page)) of 57" 10
tmx send-keys -t help:preview Down
wait_for_text help:preview "Events $((57 - 2 * page + 2))–$((57 - page + 1)) of 57" 10
tmx send-keys -t help:preview Home
wait_for_text help:preview "Events 1–$page of 57" 10
wait_for_text help:preview "Killer56 slew Fire Dragon" 10

echo "-- ? in the preview; Esc closes the help only"
tmx send-keys -t help:preview '?'
wait_for_text help:preview " Keys: preview " 10
screen_of help:preview | grep -qF "PgUp/PgDn  one page newer / older" || fail "preview help lacks the page keys"
tmx send-keys -t help:preview Escape
wait_for_no_text help:preview " Keys: " 10
sleep 0.4
screen_of help:preview | grep -qF "PREVIEW_EXIT=" && fail "the key that closed the help also quit the preview"
tmx send-keys -t help:preview q
wait_for_text help:preview "PREVIEW_EXIT=0" 20

echo "PASS"
