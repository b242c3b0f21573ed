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
private_game_network "$@"

# The demo reports a CS of 0 to 20 in its first minutes at real-time speed; the screen value must
# stay within 20 below to 30 above it to be preferred.
painted=23

make_work_dir lanewatch-e2e-ocr
mkdir -p "$work/run" "$work/tmp"
start_xvfb
start_fake_game_window env DISPLAY="$display" "$BIN_DIR/lanewatch-fake-game-window" --value "$painted"
start_game game.log --speed 1 --loading 1 --no-game 3600
# Nothing listens here: the summoner lookup fails at once instead of going out to the network.
summoner_port=$(free_port) || fail "no free port"

start_session ocr 120 40 "$work/run" TMPDIR="$work/tmp" DISPLAY="$display" LANEWATCH_LOG="$work/events.log"
run_dashboard ocr --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1

# Without --debug-ocr only the counter's box is read off the screen; the whole-frame path
# with debug screenshots is covered by the worker's own tests.
echo "-- the CS panel shows the screen reading, by the worker that found the game window"
expect_screen_reading ocr "$painted" 60
echo "-- no debug screenshots kept"
[ ! -e "$work/tmp/lanewatch_debug_ocr" ] || fail "a debug directory was made without --debug-ocr"

echo "-- q quits cleanly"
press ocr q "EXIT=0"
echo "ok"
