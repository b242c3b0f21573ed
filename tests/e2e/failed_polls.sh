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
private_network "$@"
if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi

make_work_dir lanewatch-e2e
mkdir -p "$work/home" "$work/config"
summoner_port=$(free_port) || fail "no free port for the summoner service"
start_peer "$summoner_port" "$work/summoners.log" "$BIN_DIR/lanewatch-demo-summoners" --port "$summoner_port"
# 8 minutes of game time at 30x: 16 s of match; every 4th poll of it fails.
start_peer 2999 "$work/game.log" "$BIN_DIR/lanewatch-demo-game" --port 2999 --speed 30 --length 8 --loading 1 \
  --ended 3 --no-game 3600 --fail-every 4

tmx new-session -d -s dash -x 120 -y 40 -c "$work" \
  env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" TERM=screen-256color LANG=C.UTF-8 \
  PS1='$ ' bash --norc --noprofile
tmx set-option -t dash status off >/dev/null
tmx send-keys -t dash "'$BIN_DIR/lanewatch' --url http://127.0.0.1:$summoner_port --no-update-check --poll-interval 1; echo EXIT=\$?" Enter

echo "-- the match runs; a failed poll shows its error and the match goes on"
wait_for_text dash "In game — " 20
wait_for_text dash "Invalid JSON from Live Client API: error decoding response body" 15
screen_of dash | grep -qF " CS/min " || fail "a failed poll left the in-game screen"
wait_for_text dash "In game — " 20

echo "-- to the end of the match: one lookup for all of it"
wait_for_text dash "Game Over" 40
wait_for_text dash "Waiting for game to start..." 20
failed=$(grep -c "answered with a broken body" "$work/game.log" || true)
((failed >= 3)) || fail "only $failed polls failed on purpose; the match was too short to tell"
lookups=$(grep -c "^GET /data/" "$work/summoners.log" || true)
[ "$lookups" = 1 ] || fail "$lookups summoner lookups for one match (with $failed failed polls)"

tmx send-keys -t dash q
wait_for_text dash "EXIT=0" 20
echo "PASS ($failed failed polls, one lookup)"
