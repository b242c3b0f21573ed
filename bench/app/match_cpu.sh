#!/usr/bin/env bash
# What the whole program costs in a match with screen reading active: the real binary in tmux
# under Xvfb (1920x1080), a fake game window titled like the game client, the demo game client
# serving a match, poll interval 1 s. For each binary and counter mode it prints the CPU share
# (all threads, % of one core), resident memory and thread count over a 30 s window that starts
# once screen reading has begun.
#
#   bench/app/match_cpu.sh [--counter static|changing|both] [--seconds N] [BINARY...]
#
# BINARY defaults to $BIN_DIR/lanewatch; give several (for instance an older build) to see them
# side by side under the same conditions. The demo peers and the fake window come from BIN_DIR
# (default build/release/bin). Runs in a private network namespace when it can, so port 2999 of
# other tests and demos is never in the way.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$root/tests/e2e/tmux_helpers.bash"

BIN_DIR=${BIN_DIR:-$root/build/release/bin}
counter=both
seconds=30
binaries=()
while (($#)); do
  case $1 in
    --counter) counter=${2:?}; shift 2 ;;
    --seconds) seconds=${2:?}; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) binaries+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"); shift ;;
  esac
done
((${#binaries[@]})) || binaries=("$BIN_DIR/lanewatch")
case $counter in
  static) modes=(static) ;;
  changing) modes=(changing) ;;
  both) modes=(static changing) ;;
  *) echo "--counter takes static, changing or both" >&2; exit 2 ;;
esac

for tool in tmux Xvfb; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done
for exe in "${binaries[@]}" "$BIN_DIR/lanewatch-demo-game" "$BIN_DIR/lanewatch-fake-game-window"; do
  [ -x "$exe" ] || fail "$exe is not built"
done

# A private loopback of our own; nothing else on the machine sees our port 2999 or display.
if [ -z "${LANEWATCH_MATCH_CPU_NETNS:-}" ] && unshare -n true 2>/dev/null; then
  args=(--counter "$counter" --seconds "$seconds" "${binaries[@]}")
  exec env LANEWATCH_MATCH_CPU_NETNS=1 BIN_DIR="$BIN_DIR" unshare -n bash -c 'ip link set lo up && exec "$0" "$@"' \
    "$0" "${args[@]}"
fi
if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-match-cpu.XXXXXX")
# shellcheck disable=SC2034  # read by the tmux helpers
TMUX_SOCKET="lanewatch-match-cpu-$$"
pids=()
stop_all() {
  tmx kill-server 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

ticks=$(getconf CLK_TCK)
# utime + stime of the whole process (all threads, ended ones included), in clock ticks.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
status_field() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

# measure BINARY MODE: one line of figures.
measure() {
  local binary=$1 mode=$2 run
  run=$(mktemp -d "$work/run.XXXX")
  mkdir -p "$run/home" "$run/config" "$run/tmp" "$run/cwd"

  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
  pids+=($!)
  for _ in $(seq 1 100); do [ -s "$run/display" ] && break; sleep 0.1; done
  [ -s "$run/display" ] || { cat "$run/xvfb.log" >&2; fail "Xvfb did not start"; }
  local display
  display=":$(head -n 1 "$run/display")"

  local window_args=(--value 23)
  [ "$mode" = changing ] && window_args+=(--count-up)
  DISPLAY=$display "$BIN_DIR/lanewatch-fake-game-window" "${window_args[@]}" >"$run/window.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q ready "$run/window.log" && break; sleep 0.1; done
  grep -q ready "$run/window.log" || { cat "$run/window.log" >&2; fail "the fake game window did not come up"; }

  "$BIN_DIR/lanewatch-demo-game" --port 2999 --speed 1 --loading 1 --no-game 3600 >"$run/game.log" 2>&1 &
  pids+=($!)
  wait_for_port 2999 || { cat "$run/game.log" >&2; exit 1; }
  local summoner_port
  summoner_port=$(free_port) || fail "no free port"

  tmx new-session -d -s match -x 120 -y 40 -c "$run/cwd" \
    env -i PATH="$PATH" HOME="$run/home" XDG_CONFIG_HOME="$run/config" TMPDIR="$run/tmp" TERM=screen-256color \
    LANG=C.UTF-8 DISPLAY="$display" LANEWATCH_LOG="$run/events.log" \
    sh -c 'echo $$ >"$0"; exec "$@"' "$run/pid" "$binary" --url "http://127.0.0.1:$summoner_port" \
    --no-update-check --poll-interval 1
  tmx set-option -t match status off >/dev/null
  for _ in $(seq 1 50); do [ -s "$run/pid" ] && break; sleep 0.1; done
  local pid
  pid=$(cat "$run/pid")

  # Screen reading has begun once the worker captures; a few seconds more let the first
  # recognitions and the engine's first allocations pass.
  local waited=0
  until grep -qF "ocr: capturing from monitor" "$run/events.log" 2>/dev/null; do
    sleep 0.2
    waited=$((waited + 1))
    ((waited < 300)) || { screen_of match >&2; fail "$binary never started screen reading"; }
  done
  sleep 5
  [ -e "/proc/$pid" ] || { screen_of match >&2; fail "$binary ended before the measurement"; }

  local t0 c0 t1 c1 threads=0 n rss_max=0 rss
  t0=$(date +%s.%N)
  c0=$(cpu_ticks "$pid")
  for _ in $(seq 1 "$seconds"); do
    sleep 1
    n=$(status_field "$pid" Threads)
    ((n > threads)) && threads=$n
    rss=$(status_field "$pid" VmRSS)
    ((rss > rss_max)) && rss_max=$rss
  done
  c1=$(cpu_ticks "$pid")
  t1=$(date +%s.%N)
  local hwm
  hwm=$(status_field "$pid" VmHWM)
  local shown
  # What the CS panel shows at the end (a counter rising by one a second has outgrown the demo's
  # API figure by then, so the panel has gone back to the API).
  screen_of match >"$run/screen.txt"
  shown=$(grep -oE "CS: [0-9]+ +\((OCR|API)\)" "$run/screen.txt" | head -n 1 || true)
  [ -n "${MATCH_CPU_KEEP_SCREEN:-}" ] && cp "$run/screen.txt" "$MATCH_CPU_KEEP_SCREEN"

  tmx send-keys -t match q
  for _ in $(seq 1 50); do [ -e "/proc/$pid" ] || break; sleep 0.1; done
  stop_all

  awk -v b="$binary" -v m="$mode" -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" -v th="$threads" \
    -v rss="$rss_max" -v hwm="$hwm" -v shown="${shown:-no CS shown}" 'BEGIN {
      wall = t1 - t0
      printf "%s, counter %s: CPU %.2f %% of one core (%.2f s over %.1f s), RSS max %.1f MB (peak %.1f MB), threads %d, screen \"%s\"\n",
        b, m, 100 * c / hz / wall, c / hz, wall, rss / 1024, hwm / 1024, th, shown
    }'
}

for mode in "${modes[@]}"; do
  for binary in "${binaries[@]}"; do measure "$binary" "$mode"; done
done
