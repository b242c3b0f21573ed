#!/usr/bin/env bash
# The match panel of the real dashboard in tmux, against the demo game client: shown at start by
# the configuration file, toggled with "4"; the dead with countdowns that run on between polls,
# a downed inhibitor that is announced and comes back, each side's objectives, and a clock that
# stands still once the game is over.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
need_built lanewatch lanewatch-demo-game
private_game_network "$@"

make_work_dir lanewatch-e2e-match
mkdir -p "$work/run" "$work/config/lanewatch"
printf 'match_panel = true\n' >"$work/config/lanewatch/config.toml"
start_session match 120 40 "$work/run"
# The default poll interval, 5 s: the countdowns must move between the answers.
run_dashboard match --url http://127.0.0.1:9 --no-update-check
wait_for_text match "Waiting for game to start..." 20

# The demo match of 12 minutes (seed 2999): at 6:30 the CHAOS team aces ORDER, and ORDER's bottom
# inhibitor falls at 6:40; it is announced at 11:10 and back at 11:40. Real time from 6:30 on.
start_match() {  # log, options
  start_game "$1" --length 12 --loading 1 --ended 30 --no-game 3600 "${@:2}"
}
start_match game1.log --speed 1 --start 6.5

echo "-- shown at start by match_panel = true"
wait_for_text match "In game — " 30
wait_for_text match "┌ Match " 20
wait_for_text match "Dead" 20  # the first pass of a match starts from empty lists
# The panel's texts are its own: no other panel writes these.
panel() { screen_of match; }
for text in "ORDER" "CHAOS" "Kills" "Dragons" "Void grubs" "Turrets" "First" "Dead"; do
  panel | grep -qF "$text" || { screen_of match >&2; fail "the match panel lacks '$text'"; }
done
# Objectives as the demo's events say (ORDER: Water; the grubs of the first camp and a stolen one).
panel | grep -qE "ORDER Water" || { panel >&2; fail "ORDER's dragon"; }
panel | grep -qE "CHAOS Fire Earth" || { panel >&2; fail "CHAOS's dragons in the order taken"; }
panel | grep -qE "Void grubs +4 \(1\*\) +2 " || { panel >&2; fail "the grubs"; }
panel | grep -qE "First blood +[-+]ORDER " && panel | grep -qE "First brick +[-+]ORDER " || { panel >&2; fail "first blood and first brick"; }

echo "-- a death countdown runs on between polls"
# The seconds in a dead player's row of the panel.
seconds_of() { panel | grep -oE "│[+-]?$1 [^│]*│" | grep -oE '[0-9]+s│' | grep -oE '[0-9]+' || true; }
seen=()
for _ in $(seq 1 8); do
  value=$(seconds_of Wildroot)
  [ -n "$value" ] && [[ " ${seen[*]} " != *" $value "* ]] && seen+=("$value")
  sleep 0.5
done
# Polls come every 5 s: three values in 4 s are only there when the panel counts on its own.
((${#seen[@]} >= 3)) || { panel >&2; fail "Wildroot's respawn showed only: ${seen[*]}"; }

echo "-- the inhibitor falls"
wait_for_text match "Inhibitors down" 30
panel | grep -qE "ORDER bot +[45]:[0-5][0-9]" || { panel >&2; fail "ORDER's bottom inhibitor and its countdown"; }

echo "-- 4 hides the panel and brings it back"
press_away match 4 "┌ Match " || fail "key 4 did not hide the match panel"
screen_has match " Summoners " || fail "the other panels went with it"
press match 4 "┌ Match " || fail "key 4 did not bring the match panel back"

echo "-- later in the match: the inhibitor is announced, then back"
stop_peer "$game_pid"
wait_for_text match "Waiting for game to start..." 30
start_match game2.log --speed 3 --start 11
wait_for_text match "soon 0:" 60 || fail "the respawn was not announced"
panel | grep -qE "ORDER bot +soon 0:[0-5][0-9]" || { panel >&2; fail "the announced inhibitor"; }
wait_until 60 screen_lacks match "ORDER bot" || { panel >&2; fail "ORDER's inhibitor never came back"; }
screen_has match "Game Over" && fail "the inhibitor went only with the game"
panel | grep -qE "CHAOS mid +[0-9]:[0-5][0-9]" || { panel >&2; fail "CHAOS's middle inhibitor"; }

echo "-- after the game the time stands still"
wait_for_text match "Game Over" 60
sleep 1
before=$(seconds_of Wildroot)
[ -n "$before" ] || { panel >&2; fail "Wildroot, dead at the end, is not listed"; }
sleep 2.5
[ "$(seconds_of Wildroot)" = "$before" ] || fail "the countdown ran on after the game: $before, then $(seconds_of Wildroot)"

press match q "EXIT=0"
echo "PASS"
