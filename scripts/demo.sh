#!/usr/bin/env bash
# Runs lanewatch against the bundled demo: a replayed synthetic match served as the game
# client's Live Client Data API (https://127.0.0.1:2999) and a demo summoner-data service.
# Installs the build dependencies, builds the release configuration, starts both peers in the
# background and stops them again when lanewatch exits. Extra arguments go to lanewatch.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/install-deps.sh"
"$root/scripts/build-deps.sh" host
cmake --preset release >/dev/null
cmake --build --preset release

bin="$root/build/release/bin"
summoner_port=${LANEWATCH_DEMO_SUMMONER_PORT:-8787}
logs=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-demo.XXXXXX")

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for port in 2999 "$summoner_port"; do
  if port_in_use "$port"; then
    echo "demo: port $port on 127.0.0.1 is already in use (a running game client or an earlier demo?)" >&2
    exit 1
  fi
done

pids=()
stop_peers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_peers EXIT
trap 'exit 130' INT TERM

"$bin/lanewatch-demo-game" --loop >"$logs/demo-game.log" 2>&1 &
pids+=($!)
"$bin/lanewatch-demo-summoners" --port "$summoner_port" >"$logs/demo-summoners.log" 2>&1 &
pids+=($!)

# Give both peers a moment to listen so the first poll already finds them.
for _ in $(seq 1 50); do
  port_in_use 2999 && port_in_use "$summoner_port" && break
  sleep 0.1
done
for port in 2999 "$summoner_port"; do
  port_in_use "$port" || { echo "demo: a demo peer did not start; logs in $logs" >&2; exit 1; }
done

status=0
"$bin/lanewatch" --url "http://127.0.0.1:$summoner_port" --no-update-check "$@" || status=$?
exit "$status"
