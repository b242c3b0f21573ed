#!/usr/bin/env bash
# The screen reader end to end under Xvfb: a fake game window shows a CS counter, the demo game
# client serves a match, and the dashboard in tmux must show the painted value as read from the
# screen, marked "(OCR)".
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux Xvfb
need_built lanewatch lanewatch-demo-game lanewatch-fake-game-window
private_network "$@"
if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi

# The demo reports a CS of 0 to 20 in its first minutes at real-time speed; the screen value must
# stay within 20 below to 30 above it to be preferred.
painted=23

make_work_dir lanewatch-e2e-ocr
mkdir -p "$work/run" "$work/home" "$work/config" "$work/tmp"

# Xvfb picks a free display number and writes it to the pipe.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
display=":$(head -n 1 "$work/display")"

DISPLAY=$display "$BIN_DIR/lanewatch-fake-game-window" --value "$painted" >"$work/window.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do
  grep -q ready "$work/window.log" && break
  sleep 0.1
done
grep -q ready "$work/window.log" || { cat "$work/window.log" >&2; fail "the fake game window did not come up"; }
start_peer 2999 "$work/game.log" "$BIN_DIR/lanewatch-demo-game" --port 2999 --speed 1 --loading 1 --no-game 3600
# Nothing listens here: the summoner lookup fails at once instead of going out to the network.
summoner_port=$(free_port) || fail "no free port"

tmx new-session -d -s ocr -x 120 -y 40 -c "$work/run" \
  env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" TERM=screen-256color \
  LANG=C.UTF-8 DISPLAY="$display" LANEWATCH_LOG="$work/events.log" PS1='$ ' bash --norc --noprofile
tmx set-option -t ocr status off >/dev/null
tmx send-keys -t ocr "'$BIN_DIR/lanewatch' --url http://127.0.0.1:$summoner_port --no-update-check --poll-interval 1; echo EXIT=\$?" Enter

echo "-- the CS panel shows the screen reading"
waited=0
until screen_of ocr | grep -qE "CS: $painted +\(OCR\)"; do
  sleep 0.2
  waited=$((waited + 1))
  if ((waited > 60 * 5)); then
    echo "FAIL: no '$painted (OCR)' after 60 s; screen was:" >&2
    screen_of ocr >&2
    echo "diagnostic events:" >&2
    cat "$work/events.log" >&2 2>/dev/null || true
    exit 1
  fi
done

# Without --debug-ocr only the counter's box is read off the screen; the whole-frame path
# with debug screenshots is covered by the worker's own tests.
echo "-- the worker found the game window and kept no debug screenshots"
grep -qF "ocr: capturing from monitor" "$work/events.log" || fail "no capture event: $(cat "$work/events.log")"
grep -F "ocr: capturing from monitor" "$work/events.log" | grep -qF "(League window)" ||
  fail "the game window was not found: $(grep -F 'capturing from monitor' "$work/events.log")"
[ ! -e "$work/tmp/lanewatch_debug_ocr" ] || fail "a debug directory was made without --debug-ocr"

echo "-- q quits cleanly"
tmx send-keys -t ocr q
wait_for_text ocr "EXIT=0" 20
echo "ok"
