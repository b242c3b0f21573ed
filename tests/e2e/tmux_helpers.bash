# Helpers for the end-to-end scripts: a private tmux server, screen captures and waiting for text.
# Sourced, not run. Needs TMUX_SOCKET set by the caller.

tmx() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

# The visible screen of pane $1, one line per row.
screen_of() { tmx capture-pane -p -t "$1"; }

# Waits up to $3 seconds until the screen of pane $1 contains the fixed text $2.
wait_for_text() {
  local pane=$1 text=$2 timeout=${3:-20} waited=0
  until screen_of "$pane" | grep -qF -- "$text"; do
    sleep 0.2
    waited=$((waited + 1))
    if ((waited > timeout * 5)); then
      echo "FAIL: timed out after ${timeout}s waiting for '$text' on $pane; screen was:" >&2
      screen_of "$pane" >&2
      return 1
    fi
  done
}

# Waits until the screen of pane $1 no longer contains $2.
wait_for_no_text() {
  local pane=$1 text=$2 timeout=${3:-20} waited=0
  while screen_of "$pane" | grep -qF -- "$text"; do
    sleep 0.2
    waited=$((waited + 1))
    if ((waited > timeout * 5)); then
      echo "FAIL: timed out after ${timeout}s waiting for '$text' to go from $pane; screen was:" >&2
      screen_of "$pane" >&2
      return 1
    fi
  done
}

# Waits up to $1 seconds until the command after $2 prints something other than $2.
wait_for_change() {
  local timeout=$1 old=$2 waited=0
  shift 2
  until [ "$("$@")" != "$old" ]; do
    sleep 0.2
    waited=$((waited + 1))
    ((waited <= timeout * 5)) || { echo "FAIL: '$*' still printed after ${timeout}s: $old" >&2; return 1; }
  done
}

# The last row of pane $1 (the status bar).
status_line() { screen_of "$1" | tail -n 1; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A TCP port on 127.0.0.1 that nothing listens on right now.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 20000))
    port_in_use "$port" || { echo "$port"; return 0; }
  done
  return 1
}

# Waits until something accepts connections on 127.0.0.1:$1.
wait_for_port() {
  local port=$1 timeout=${2:-20} waited=0
  until port_in_use "$port"; do
    sleep 0.1
    waited=$((waited + 1))
    ((waited <= timeout * 10)) || { echo "FAIL: nothing listens on port $port" >&2; return 1; }
  done
}
