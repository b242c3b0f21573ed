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
private_game_network "$@"

make_work_dir lanewatch-help
mkdir -p "$work/run"
tmx new-session -d -s help -x 80 -y 24 -n keep bash --norc --noprofile
tmx set-option -t help status off >/dev/null
tmx set-option -t help window-size manual >/dev/null 2>&1 || true
start_window help dash "$work/run"
tmx resize-window -t help:dash -x 80 -y 24 2>/dev/null || true
# Nothing answers on this port: the lookups fail quietly, and nothing leaves the machine.
run_dashboard help:dash --url http://127.0.0.1:9 --no-update-check --poll-interval 1

echo "-- ? on the waiting screen"
wait_for_text help:dash "Waiting for game to start..." 20
press help:dash '?' " Keys: waiting for a game " 10
for text in "q      quit" "?, F1  show this help" "port 2999 only during a match" \
  "Region: NA1   Settings: the defaults, no file at" "  $work/config/lanewatch/config.toml" \
  "lanewatch isn't endorsed by Riot Games" "Press any key to close this help."; do
  screen_has help:dash "$text" || fail "waiting help lacks '$text'"
done
# The screen under the help keeps updating: the status bar's spinner still turns.
status_line help:dash | grep -qF "Waiting for game to start..." || fail "status bar under the help: $(status_line help:dash)"
status_line help:dash | grep -qE "q quit  \? keys *$" || fail "the keys hint is not at the status bar's end: $(status_line help:dash)"
# The waiting screen offers no key that does nothing there.
screen_has help:dash "1      show" && fail "the waiting help lists a panel key"
press_away help:dash q " Keys: " 10  # closes the help only
still_lacks help:dash "EXIT=" 0.4 || fail "the key that closed the help also quit"

echo "-- ? on the dashboard, with a panel hidden"
start_game game.log --speed 30 --length 30 --loading 1 --ended 4 --no-game 3600
wait_for_text help:dash "Game Start!" 30
press_away help:dash 2 " Events " 10
press help:dash F1 " Keys: dashboard " 10
for text in "Hidden now: the events panel (press 2), the match panel (press 4)." "CS (OCR): read off the game's screen" "CS (API): from the game client"; do
  screen_has help:dash "$text" || fail "dashboard help lacks '$text'"
done
wait_for_change 10 "$(status_line help:dash)" status_line help:dash || fail "the game clock stopped under the help"
press_away help:dash 2 " Keys: " 10  # closes the help; the events panel stays hidden
still_lacks help:dash " Events " 0.4 || fail "the key that closed the help also toggled the events panel"
press help:dash s "Saved live client data to live-client-data-"
press help:dash q "EXIT=0"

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
start_window help preview "$work/run"
tmx resize-window -t help:preview -x 80 -y 24 2>/dev/null || true
tmx send-keys -t help:preview "'$BIN_DIR/lanewatch' --preview long.json; echo PREVIEW_EXIT=\$?" Enter
wait_for_text help:preview "Preview: long.json — Press q to quit" 20
rows=$(tmx display-message -p -t help:preview '#{pane_height}')
page=$((rows - 3))
wait_for_text help:preview "Events 1–$page of 57" 10
screen_has help:preview "Game Start!" && fail "the oldest event fits on the first page; the test needs a longer answer"
press help:preview End "Events $((57 - page + 1))–57 of 57" 10
wait_for_text help:preview "Game Start!" 10
press help:preview PPage "Events $((57 - 2 * page + 1))–$((57 - page)) of 57" 10
press help:preview Down "Events $((57 - 2 * page + 2))–$((57 - page + 1)) of 57" 10
press help:preview Home "Events 1–$page of 57" 10
wait_for_text help:preview "Killer56 slew Fire Dragon" 10

echo "-- ? in the preview; Esc closes the help only"
press help:preview '?' " Keys: preview " 10
screen_has help:preview "PgUp/PgDn  one page newer / older" || fail "preview help lacks the page keys"
press_away help:preview Escape " Keys: " 10
still_lacks help:preview "PREVIEW_EXIT=" 0.4 || fail "the key that closed the help also quit the preview"
press help:preview q "PREVIEW_EXIT=0"

echo "PASS"
