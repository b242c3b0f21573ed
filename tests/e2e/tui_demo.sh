#!/bin/bash
# Drives tui_demo in a real terminal (tmux): draws, reads keys, follows a resize, quits on q,
# and leaves the terminal usable afterwards, also when it crashes.
set -u
command -v tmux >/dev/null 2>&1 || exit 77
DEMO="$BIN_DIR/tui_demo"
[ -x "$DEMO" ] || { echo "missing $DEMO"; exit 1; }

SOCKET="lanewatch-tui-demo-$$"
tmx() { tmux -L "$SOCKET" -f /dev/null "$@"; }
trap 'tmx kill-server >/dev/null 2>&1' EXIT

fail() {
    echo "FAIL: $*"
    echo "--- pane:"
    tmx capture-pane -p -t demo 2>/dev/null
    exit 1
}
pane() { tmx capture-pane -p -t demo; }
# Waits up to 30 s (a busy machine) for the pane to contain a fixed string, or with -E a line
# matching an extended regular expression. Text the test types shows on the pane too, so what
# marks a command's output must be a pattern its own command line does not match.
wait_for() {
    local how=-F
    [ "$1" = -E ] && { how=-E; shift; }
    for _ in $(seq 300); do
        pane | grep -q "$how" -- "$1" && return 0
        sleep 0.1
    done
    fail "timed out waiting for: $1"
}
wait_gone() {
    for _ in $(seq 300); do
        pane | grep -qF -- "$1" || return 0
        sleep 0.1
    done
    fail "still showing: $1"
}
flag() { tmx display -p -t demo "#{$1}"; }
# The shell in the pane must be back in canonical mode with echo, on the normal screen,
# with a visible cursor.
check_restored() {
    [ "$(flag alternate_on)" = 0 ] || fail "$1: still on the alternate screen"
    [ "$(flag cursor_flag)" = 1 ] || fail "$1: cursor still hidden"
    tmx send-keys -t demo "clear; stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo" Enter
    # Only the output line starts with the modes; the command line starts with the prompt.
    local output='^-?icanon -?echo'
    wait_for -E "$output"
    local modes
    modes=$(pane | grep -E -- "$output" | tail -1)
    case " $modes " in
        *" icanon "*) ;;
        *) fail "$1: terminal not in canonical mode: $modes" ;;
    esac
    case " $modes " in
        *" echo "*) ;;
        *) fail "$1: echo is off: $modes" ;;
    esac
}

tmx new-session -d -x 100 -y 30 -s demo "env PS1='$ ' bash --norc --noprofile" || exit 1
wait_for '$'

# Normal run.
tmx send-keys -t demo "$DEMO" Enter
wait_for "┌ tui_demo ──"
wait_for "Last key: none"
[ "$(flag alternate_on)" = 1 ] || fail "not on the alternate screen"
[ "$(flag cursor_flag)" = 0 ] || fail "cursor not hidden"
pane | head -1 | grep -qF "┐" || fail "box not as wide as the pane"
tmx send-keys -t demo x
wait_for "Last key: x"
tmx send-keys -t demo Up
wait_for "Last key: Up"
tmx send-keys -t demo Escape
wait_for "Last key: Esc"
tmx send-keys -t demo C-c
wait_for "Last key: Ctrl+c"

# A resize re-lays out the frame at the new size.
tmx resize-window -t demo -x 60 -y 20
wait_for "resize to 60x20"
[ "$(pane | head -1 | sed 's/ *$//' | wc -m)" = 61 ] || fail "box not redrawn at the new width"

tmx send-keys -t demo q
wait_gone "tui_demo ──"
check_restored "after q"

# A crash after the first frame: the crash hook gives the terminal back.
tmx send-keys -t demo "clear; $DEMO --crash; echo EXIT=\$?" Enter
wait_for -E 'EXIT=[0-9]'  # the command line shows "EXIT=$?"
status=$(pane | grep -o 'EXIT=[0-9]*' | tail -1)
[ "$status" != "EXIT=0" ] || fail "crash run exited with status 0"
check_restored "after crash"
echo "ok"
