#!/bin/bash
# Drives tui_demo in a real terminal (tmux): draws, reads keys, follows a resize, quits on q,
# and leaves the terminal usable afterwards, also when it crashes.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux
DEMO="$BIN_DIR/tui_demo"
[ -x "$DEMO" ] || { echo "missing $DEMO"; exit 1; }
make_work_dir lanewatch-tui-demo

# The shell in the pane must be back in canonical mode with echo, on the normal screen,
# with a visible cursor.
check_restored() {
  expect_terminal_back demo "$1"
  tmx send-keys -t demo "clear; stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo" Enter
  # Text the test types shows on the pane too, so what marks a command's output must be a pattern
  # its own command line does not match: only the output line starts with the modes; the
  # command line starts with the prompt.
  local output='^-?icanon -?echo' modes
  wait_for_pattern demo "$output" 30
  modes=$(screen_of demo | grep -E -- "$output" | tail -1)
  [[ " $modes " == *" icanon "* ]] || fail "$1: terminal not in canonical mode: $modes"
  [[ " $modes " == *" echo "* ]] || fail "$1: echo is off: $modes"
}

# The pane's top row, cut from the whole capture: no pipe closed early fails a check.
first_row() { sed -n 1p <<<"$(screen_of demo)"; }

# Every wait is of up to 30 s: a busy machine.
tmx new-session -d -x 100 -y 30 -s demo "env PS1='$ ' bash --norc --noprofile"
wait_for_text demo '$' 30

# Normal run.
tmx send-keys -t demo "$DEMO" Enter
wait_for_text demo "┌ tui_demo ──" 30
wait_for_text demo "Last key: none" 30
[ "$(tmx display-message -p -t demo '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
[ "$(tmx display-message -p -t demo '#{cursor_flag}')" = 0 ] || fail "cursor not hidden"
[[ $(first_row) == *"┐"* ]] || fail "box not as wide as the pane"
press demo x "Last key: x" 30
press demo Up "Last key: Up" 30
press demo Escape "Last key: Esc" 30
press demo C-c "Last key: Ctrl+c" 30

# A resize re-lays out the frame at the new size.
tmx resize-window -t demo -x 60 -y 20
wait_for_text demo "resize to 60x20" 30
[ "$(first_row | sed 's/ *$//' | wc -m)" = 61 ] || fail "box not redrawn at the new width"

press_away demo q "tui_demo ──" 30
check_restored "after q"

# A crash after the first frame: the crash hook gives the terminal back.
tmx send-keys -t demo "clear; $DEMO --crash; echo EXIT=\$?" Enter
wait_for_pattern demo 'EXIT=[0-9]' 30  # the command line shows "EXIT=$?"
status=$(screen_of demo | grep -o 'EXIT=[0-9]*' | tail -1)
[ "$status" != "EXIT=0" ] || fail "crash run exited with status 0"
check_restored "after crash"
echo "ok"
