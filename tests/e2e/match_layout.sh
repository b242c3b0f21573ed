#!/usr/bin/env bash
# The match panel's place on the real dashboard in tmux, at the sizes players use most (80 x 24 and
# 120 x 40), shown at start by the configuration file: the events keep the width they have without
# it, the summoners table keeps its rank and party columns, the panel says what it cannot fit, and
# the bottom line ends with the keys hint.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
need_built lanewatch lanewatch-demo-game lanewatch-demo-summoners
private_game_network "$@"

make_work_dir lanewatch-e2e-layout
mkdir -p "$work/run" "$work/config/lanewatch"
printf 'match_panel = true\n' >"$work/config/lanewatch/config.toml"
start_summoners
start_session small 80 24 "$work/run"
start_session large 120 40 "$work/run"
for pane in small large; do
  run_dashboard "$pane" --url "http://127.0.0.1:$summoner_port" --no-update-check --no-history --poll-interval 1
done
wait_for_text small "Waiting for game to start..." 20
wait_for_text large "Region: NA1" 20 || fail "the waiting screen does not name the region"
screen_has large "lanewatch isn't endorsed by Riot Games" || fail "the waiting screen lacks the notice"

# The demo match (seed 2999) from 6:30 on, where CHAOS aces ORDER: five dead at once.
start_game game.log --speed 1 --length 12 --loading 1 --ended 30 --no-game 3600 --start 6.5

# The column of the events box's right border on the top row.
events_right() { screen_of "$1" | head -n 1 | awk '{ print index($0, "┐") }'; }

for pane in small large; do
  echo "-- $pane: shown at start, under the first row"
  wait_for_text "$pane" "In game — " 30
  wait_for_text "$pane" "┌ Match " 20
  wait_for_text "$pane" "ORDER" 20
  screen_of "$pane" | head -n 1 | grep -qF "Match" && { screen_of "$pane" >&2; fail "$pane: the match panel takes a column"; }
  status_line "$pane" | grep -qE "q quit  \? keys *$" || fail "$pane: no keys hint: $(status_line "$pane")"
  shown=$(events_right "$pane")
  press_away "$pane" 4 "┌ Match " || fail "$pane: key 4 did not hide the match panel"
  hidden=$(events_right "$pane")
  [ "$shown" = "$hidden" ] || fail "$pane: the events box ends at column $shown with the panel, $hidden without"
  press "$pane" 4 "┌ Match " || fail "$pane: key 4 did not bring the match panel back"
done

echo "-- 80 x 24: what does not fit is counted"
wait_until 20 screen_matches small "│\+[0-9]+ more|│(Dead|Inhibitors) [0-9]+" || { screen_of small >&2; fail "no count of the rows cut"; }

echo "-- 120 x 40: the summoners keep rank and party, the panel its dead"
wait_for_text large "Dead" 20
for text in "Champion" "Role" "Rank" "●" "▲" "First blood" "First brick"; do
  screen_has large "$text" || { screen_of large >&2; fail "120 x 40 lacks '$text'"; }
done
screen_matches large "JUNGL[^E]" && { screen_of large >&2; fail "a role is cut"; }

echo "-- the help lists the match panel's key and its marks"
press large '?' " Keys: dashboard " 10
for text in "4      show or hide the match panel" "ORDER = blue side, CHAOS = red side" "Region: NA1"; do
  screen_has large "$text" || { screen_of large >&2; fail "the help lacks '$text'"; }
done
press_away large q " Keys: " 10
for pane in small large; do press "$pane" q "EXIT=0"; done
echo "PASS"
