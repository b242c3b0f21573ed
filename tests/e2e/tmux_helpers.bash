# Helpers for the end-to-end scripts: a private work folder and tmux server, the peers a script
# starts, screen captures and waiting for text. Sourced, not run.

# Skips the test (exit 77) unless every command named is installed.
need_commands() {
  local cmd
  for cmd; do command -v "$cmd" >/dev/null || { echo "SKIP: $cmd is not installed"; exit 77; }; done
}

# Skips the test unless every executable named is built in $BIN_DIR.
need_built() {
  : "${BIN_DIR:?BIN_DIR must name the folder with the built executables}"
  local exe
  for exe; do [ -x "$BIN_DIR/$exe" ] || { echo "SKIP: $BIN_DIR/$exe is not built"; exit 77; }; done
}

# Runs the script again, with the arguments given, in a network namespace of its own whose
# loopback nothing else shares: the game client's port 2999 (fixed; the program always polls it)
# is then never taken by another test run, a demo or a game running on this machine, nor ours
# seen by them. Where no namespace can be made (no privilege for one), the test is skipped.
private_network() {
  [ -n "${LANEWATCH_PRIVATE_NETWORK:-}" ] && return 0
  command -v ip >/dev/null || fail "ip is not installed (iproute2: run scripts/install-deps.sh)"
  local how
  if unshare -n true 2>/dev/null; then
    how=(unshare -n)
  elif unshare -cn true 2>/dev/null; then
    how=(unshare -cn)  # an unprivileged user: in a user namespace of its own, as itself
  else
    echo "SKIP: no private network namespace can be made here (unshare -n and unshare -cn were refused), so port 2999 might not be this test's alone"
    exit 77
  fi
  exec env LANEWATCH_PRIVATE_NETWORK=1 "${how[@]}" bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
}

# Makes the folder $work (named after $1) and the name of a private tmux server; the server, every
# process in pids and the folder are gone when the script exits.
make_work_dir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  TMUX_SOCKET="$1-$$"
  pids=()
  trap remove_work_dir EXIT
}
remove_work_dir() {
  local pid
  tmx kill-server 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

# Starts the command after $1 $2 in the background, its output in the file $2, and waits until it
# accepts connections on port $1; it is stopped when the script exits. Its process id is in peer_pid.
start_peer() {
  local port=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  peer_pid=$!
  pids+=("$peer_pid")
  wait_for_port "$port" 60 || { cat "$log" >&2; exit 1; }
}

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

# A TCP port on 127.0.0.1 that nothing listens on right now. Taken below the kernel's ephemeral
# range (32768 up by default): a client connection that just closed holds its ephemeral port in
# TIME_WAIT, and a server may not bind that port, though nothing listens there.
free_port() {
  local port
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 12000))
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
