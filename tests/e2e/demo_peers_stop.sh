#!/usr/bin/env bash
# The demo peers end promptly and cleanly on SIGTERM, also when it comes the moment they start
# listening (before their accept loop runs), and a second copy on a port in use fails instead of
# sharing the port.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_built lanewatch-demo-game lanewatch-demo-release lanewatch-demo-summoners
make_work_dir lanewatch-peers-stop
cd "$work"  # the release server would serve a ./dist folder

# Waits up to $2 seconds for process $1 to end; fails naming $3 if it does not.
wait_for_exit() {
  local pid=$1 timeout=$2 name=$3
  if wait_until "$timeout" ended "$pid"; then
    wait "$pid"
    return
  fi
  kill -KILL "$pid" 2>/dev/null || true
  fail "$name was still running ${timeout}s after SIGTERM"
}
ended() { ! kill -0 "$1" 2>/dev/null; }

# A small file for the release server to offer, so it starts at once.
printf 'not a program\n' >"$work/program"
peers=(
  "lanewatch-demo-summoners"
  "lanewatch-demo-release --program $work/program --packaging plain"
  "lanewatch-demo-game"
)
for peer in "${peers[@]}"; do
  read -r -a args <<<"$peer"
  name=${args[0]}
  # SIGTERM as soon as the first line is out, which is printed just after the listener thread
  # starts; repeated, since whether the accept loop runs yet is down to scheduling.
  for round in $(seq 1 15); do
    port=$(free_port) || fail "no free port"
    : >"$work/peer.log"
    "$BIN_DIR/$name" "${args[@]:1}" --port "$port" >"$work/peer.log" 2>&1 &
    pid=$!
    until [ -s "$work/peer.log" ] || ! kill -0 "$pid" 2>/dev/null; do :; done
    kill -TERM "$pid"
    status=0
    wait_for_exit "$pid" 10 "$name (round $round)" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/peer.log" >&2; fail "$name exited with $status on SIGTERM"; }
  done

  # A port already taken by a running copy.
  port=$(free_port) || fail "no free port"
  start_peer "$port" "$work/first.log" "$BIN_DIR/$name" "${args[@]:1}" --port "$port"
  status=0
  timeout 20 "$BIN_DIR/$name" "${args[@]:1}" --port "$port" >"$work/second.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || { cat "$work/second.log" >&2; fail "a second $name on port $port exited with $status"; }
  grep -qF "$name: cannot listen on 127.0.0.1:$port" "$work/second.log" ||
    { cat "$work/second.log" >&2; fail "a second $name did not say the port is taken"; }
  kill -TERM "$peer_pid"
  wait_for_exit "$peer_pid" 10 "$name"
done
echo "PASS: demo peers stop on SIGTERM"
