#!/usr/bin/env bash
# Runs lanewatch against the bundled demo: a replayed synthetic match served as the game
# client's Live Client Data API (https://127.0.0.1:2999), a demo summoner-data service and a
# demo release server offering a newer release, so the status bar announces an update.
# With an X display (DISPLAY set) a fake game window shows the match's exact CS counter, so
# the dashboard reads it off the screen between the API's steps of 10. Installs the build
# dependencies, builds the release configuration, starts the peers (and the window) in the
# background and stops them again when lanewatch exits. Extra arguments go to lanewatch.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

"$root/scripts/install-deps.sh"
"$root/scripts/build-deps.sh" host
cmake --preset release >/dev/null
# Only what the demo runs: the program, its peers and the fake game window (not the tests).
cmake --build --preset release --target lanewatch lanewatch-demo-game lanewatch-demo-summoners \
  lanewatch-demo-release lanewatch-fake-game-window

bin="$root/build/release/bin"
summoner_port=${LANEWATCH_DEMO_SUMMONER_PORT:-8787}
release_port=${LANEWATCH_DEMO_RELEASE_PORT:-3000}
logs=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-demo.XXXXXX")

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for port in 2999 "$summoner_port" "$release_port"; do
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

# The game's CS counter, for the fake game window: only where there is a screen to read.
screen_reading=""
game_args=(--loop)
if [ -z "${DISPLAY:-}" ]; then
  screen_reading="no display (DISPLAY is not set), so there is no game window to read the CS counter from"
elif [ ! -x "$bin/lanewatch-fake-game-window" ]; then
  screen_reading="the fake game window is not built"
else
  game_args+=(--true-cs-file "$logs/true-cs")
fi

"$bin/lanewatch-demo-game" "${game_args[@]}" >"$logs/demo-game.log" 2>&1 &
pids+=($!)
"$bin/lanewatch-demo-summoners" --port "$summoner_port" >"$logs/demo-summoners.log" 2>&1 &
pids+=($!)
# One minor version above this build; started in the log folder, so a ./dist of Windows packages
# is not what it offers.
version=$("$bin/lanewatch" --version | head -n 1)
IFS=. read -r major minor _ <<<"${version##* }"
(cd "$logs" && exec "$bin/lanewatch-demo-release" --port "$release_port" --latest "$major.$((minor + 1)).0" \
  --program "$bin/lanewatch") >"$logs/demo-release.log" 2>&1 &
pids+=($!)

# Give the peers a moment to listen so the first poll and the release check already find them.
for _ in $(seq 1 50); do
  port_in_use 2999 && port_in_use "$summoner_port" && port_in_use "$release_port" && break
  sleep 0.1
done
for port in 2999 "$summoner_port" "$release_port"; do
  port_in_use "$port" || { echo "demo: a demo peer did not start; logs in $logs" >&2; exit 1; }
done

if [ -z "$screen_reading" ]; then
  "$bin/lanewatch-fake-game-window" --value-file "$logs/true-cs" >"$logs/fake-game-window.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do
    grep -qx ready "$logs/fake-game-window.log" 2>/dev/null && break
    sleep 0.1
  done
  grep -qx ready "$logs/fake-game-window.log" 2>/dev/null ||
    screen_reading="the fake game window did not open on display $DISPLAY; log in $logs"
fi
[ -z "$screen_reading" ] || echo "demo: screen reading is off: $screen_reading" >&2

# The demo's players are on the EUW server; a --region of the caller's own wins.
region_args=(--region euw)
for arg in "$@"; do
  case "$arg" in --region | --region=*) region_args=() ;; esac
done

# The demo's matches go to a match history of its own, not the user's: ./scripts/demo.sh --history
# shows it.
status=0
XDG_DATA_HOME="$root/build/demo-data" LANEWATCH_UPDATE_HOST="http://127.0.0.1:$release_port" \
  "$bin/lanewatch" --url "http://127.0.0.1:$summoner_port" "${region_args[@]}" "$@" || status=$?
exit "$status"
