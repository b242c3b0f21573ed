#!/usr/bin/env bash
# Single failed polls in the middle of a match: the dashboard shows each error in the status
# bar and carries on with the same match (one summoner lookup, history kept) until the game
# client has no game any more.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
need_built lanewatch lanewatch-demo-game lanewatch-demo-summoners
private_game_network "$@"

make_work_dir lanewatch-e2e
start_summoners
# 8 minutes of game time at 30x: 16 s of match; every 4th poll of it fails.
start_game game.log --speed 30 --length 8 --loading 1 --ended 3 --no-game 3600 --fail-every 4
start_session dash 120 40 "$work"
run_dashboard dash --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1

echo "-- the match runs; a failed poll shows its error and the match goes on"
wait_for_text dash "In game — " 20
wait_for_text dash "Invalid JSON from Live Client API: error decoding response body" 15
screen_has dash " CS/min " || fail "a failed poll left the in-game screen"
wait_for_text dash "In game — " 20

echo "-- to the end of the match: one lookup for all of it"
wait_for_text dash "Game Over" 40
wait_for_text dash "Waiting for game to start..." 20
failed=$(grep -c "answered with a broken body" "$work/game.log" || true)
((failed >= 3)) || fail "only $failed polls failed on purpose; the match was too short to tell"
lookups=$(grep -c "^GET /data/" "$work/summoners.log" || true)
[ "$lookups" = 1 ] || fail "$lookups summoner lookups for one match (with $failed failed polls)"

press dash q "EXIT=0"
echo "PASS ($failed failed polls, one lookup)"
