# Helpers for the end-to-end scripts: a private work folder, network, tmux server and display,
# the peers a script starts, screen captures and waiting for text. Sourced, not run.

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

# private_network, then the game client's port must be free there: the dashboard always polls it.
private_game_network() {
  private_network "$@"
  if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi
}

# Makes the folder $work (named after $1) and the name of a private tmux server; the server, every
# process in pids, what the functions in exit_steps stop, and the folder are gone when the script
# exits.
make_work_dir() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  TMUX_SOCKET="$1-$$"
  pids=()
  exit_steps=()
  trap remove_work_dir EXIT
}
remove_work_dir() {
  local pid step
  tmx kill-server 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for step in "${exit_steps[@]}"; do "$step"; done
  rm -rf "$work"
}

# Runs the command given until it succeeds, every 0.1 s for up to $1 seconds; returns 1 if it
# never did.
wait_until() {
  local timeout=$1 tries=0
  shift
  until "$@"; do
    ((tries < timeout * 10)) || return 1
    sleep 0.1
    tries=$((tries + 1))
  done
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

# Waits up to $2 seconds until something accepts connections on 127.0.0.1:$1.
wait_for_port() {
  wait_until "${2:-20}" port_in_use "$1" || { echo "FAIL: nothing listens on port $1" >&2; return 1; }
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

# Stops the process $1 that start_peer started, before the script ends.
stop_peer() {
  local i
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  for i in "${!pids[@]}"; do [ "${pids[i]}" != "$1" ] || unset 'pids[i]'; done
}

# The folder of the demo peers: the build's own, or for the Windows build's tests the Linux build's.
peer_bin_dir() { echo "${PEER_BIN_DIR:-$BIN_DIR}"; }

# Starts the demo peer $1 (lanewatch-demo-…) on a free port, with the options after $2 and its
# output in $work/$2; the port is in peer_port, its process id in peer_pid.
start_demo_peer() {
  local name=$1 log=$2
  shift 2
  peer_port=$(free_port) || fail "no free port for $name"
  start_peer "$peer_port" "$work/$log" "$(peer_bin_dir)/$name" --port "$peer_port" "$@"
}

# The demo summoner service on a free port, in summoner_port; its requests go to $work/summoners.log.
start_summoners() {
  start_demo_peer lanewatch-demo-summoners summoners.log
  summoner_port=$peer_port
}

# The demo game client on port 2999 with the options after $1, its output in $work/$1; its process
# id is in game_pid.
start_game() {
  local log=$1
  shift
  start_peer 2999 "$work/$log" "$(peer_bin_dir)/lanewatch-demo-game" --port 2999 "$@"
  game_pid=$peer_pid
}

# The demo release server on a free port (in port) with the options given, its requests in
# $work/demo.log; the one started before, if any, is stopped first.
start_release_server() {
  [ -z "${release_pid:-}" ] || stop_peer "$release_pid"
  start_demo_peer lanewatch-demo-release demo.log "$@"
  release_pid=$peer_pid
  port=$peer_port
}

# The updater's new release, made from the program $1: $work/new-build$2 ($2: the file name's
# ending) is it with a marker appended (trailing bytes change how neither an ELF nor a PE file
# runs), so a replaced copy is told apart from the old one. The demo server offers it as a build
# of the release's version: $work/new-build-1.4.0$2, the same with that version, is what an
# update installs.
make_new_build() {
  cp "$1" "$work/new-build$2"
  printf '\n#lanewatch-new-build\n' >>"$work/new-build$2"
  perl -0777 -pe 's/(?<=[\0\/ ])1\.3\.3(?=\0)/1.4.0/g' "$work/new-build$2" >"$work/new-build-1.4.0$2"
}

# The demo release server's signing faults, each with what the build trusting the tests' key
# says when it refuses that release.
signing_faults=(unsigned:"offers no signature" wrong-key:"which this build does not trust"
  tampered:"the file is not the one key FA47B6358E6F5593 signed" other-version:'signed as "lanewatch 0.9.1')

# After an update run of the case $1, with its status in rc and its output in $work/out and
# $work/err: it succeeded, its last line being $2; or it failed saying $2.
expect_update_done() {
  [ "$rc" = 0 ] || fail "$1: exit $rc: $(cat "$work/err")"
  [ "$(tail -n 1 "$work/out")" = "$2" ] || fail "$1: $(cat "$work/out")"
}
expect_update_failed() {
  [ "$rc" = 1 ] || fail "$1: exit $rc"
  grep -qF -- "$2" "$work/err" || fail "$1: $(cat "$work/err")"
}

# Starts a private X server of its own; its name (":N") is in display. Xvfb picks a free display
# number and writes it to the pipe.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_until 30 test -s "$work/display" || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  display=":$(head -n 1 "$work/display")"
}

# Starts the fake game window, the command given, and waits until it says it is painted.
start_fake_game_window() {
  "$@" >"$work/window.log" 2>&1 &
  pids+=($!)
  wait_until 30 grep -q ready "$work/window.log" ||
    { cat "$work/window.log" >&2; fail "the fake game window did not come up"; }
}

tmx() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

# Starts tmux session $1 of $2 columns and $3 rows: a shell in the folder $4, in a clean
# environment (no user configuration, no LANEWATCH_* variables from the caller) with HOME in
# $work/home, XDG_CONFIG_HOME in $work/config, and the variables after $4 (NAME=value).
start_session() {
  local session=$1 columns=$2 rows=$3 folder=$4
  shift 4
  clean_shell "$@"
  tmx new-session -d -s "$session" -x "$columns" -y "$rows" -c "$folder" "${shell[@]}"
  tmx set-option -t "$session" status off >/dev/null
  tmx resize-window -t "$session" -x "$columns" -y "$rows" 2>/dev/null || true
}
# Opens the window $2 in session $1 with such a shell in the folder $3.
start_window() {
  local session=$1 name=$2 folder=$3
  shift 3
  clean_shell "$@"
  tmx new-window -d -t "$session" -n "$name" -c "$folder" "${shell[@]}"
}
clean_shell() {
  mkdir -p "$work/home" "$work/config"
  shell=(env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" TERM=screen-256color LANG=C.UTF-8 "$@"
    PS1='$ ' bash --norc --noprofile)
}

# Types the dashboard's command line into pane $1: lanewatch with the options after $1, then the
# shell shows its exit status as "EXIT=<n>".
run_dashboard() {
  local pane=$1
  shift
  tmx send-keys -t "$pane" "'$BIN_DIR/lanewatch' $*; echo EXIT=\$?" Enter
}

# The visible screen of pane $1, one line per row.
screen_of() { tmx capture-pane -p -t "$1"; }

# Whether the screen of pane $1 contains the fixed text $2 (or, screen_matches, the extended
# regular expression $2).
screen_has() { grep -qF -- "$2" <<<"$(screen_of "$1")"; }
screen_lacks() { ! screen_has "$@"; }
screen_matches() { grep -qE -- "$2" <<<"$(screen_of "$1")"; }

# Waits up to $3 seconds (20 unless given) until the screen of pane $1 contains the fixed text $2.
wait_for_text() { wait_for_screen screen_has "'$2' on $1" "$@"; }
# Waits until the screen of pane $1 no longer contains $2.
wait_for_no_text() { wait_for_screen screen_lacks "'$2' to go from $1" "$@"; }
# Waits until a line of the screen of pane $1 matches the extended regular expression $2.
wait_for_pattern() { wait_for_screen screen_matches "/$2/ on $1" "$@"; }
wait_for_screen() {
  local test=$1 what=$2 pane=$3 text=$4 timeout=${5:-20}
  wait_until "$timeout" "$test" "$pane" "$text" && return 0
  echo "FAIL: timed out after ${timeout}s waiting for $what; screen was:" >&2
  screen_of "$pane" >&2
  return 1
}

# Presses the key $2 in pane $1 and waits (as wait_for_text, wait_for_no_text) until the text $3
# shows, or is gone.
press() {
  tmx send-keys -t "$1" "$2"
  wait_for_text "$1" "$3" "${4:-20}"
}
press_away() {
  tmx send-keys -t "$1" "$2"
  wait_for_no_text "$1" "$3" "${4:-20}"
}

# The key $2 hides the box titled $3 on pane $1, and pressed again brings it back.
toggle() {
  press_away "$1" "$2" "$3" || fail "key $2 did not hide '$3'"
  press "$1" "$2" "$3" || fail "key $2 did not bring '$3' back"
}

# Whether, $3 seconds on, pane $1 still lacks the text $2: a key did not end what runs there.
still_lacks() {
  sleep "$3"
  screen_lacks "$1" "$2"
}

# Waits up to $1 seconds until the command after $2 prints something other than $2.
wait_for_change() {
  local timeout=$1 old=$2
  shift 2
  wait_until "$timeout" prints_other "$old" "$@" || { echo "FAIL: '$*' still printed after ${timeout}s: $old" >&2; return 1; }
}
prints_other() {
  local old=$1
  shift
  [ "$("$@")" != "$old" ]
}

# The last row of pane $1 (the status bar).
status_line() { screen_of "$1" | tail -n 1; }

# Waits for the in-game screen on pane $1, up to $2 seconds: the status bar's clock, the first
# event and the three boxes; then the clock must advance within $3 seconds.
expect_in_game() {
  local pane=$1 title clock
  wait_for_text "$pane" "In game — " "$2"
  wait_for_text "$pane" "Game Start!" 20
  for title in " Events " " CS/min " " Summoners "; do
    screen_has "$pane" "$title" || fail "the in-game screen lacks the box '$title'"
  done
  wait_for_change "$3" "$(status_line "$pane")" status_line "$pane" || fail "the game clock did not advance"
  clock=$(status_line "$pane")
  grep -qE "In game — [0-9]+:[0-5][0-9]" <<<"$clock" || fail "clock format: $clock"
}

# Waits up to $3 seconds until the CS panel of pane $1 shows the value $2 as read off the screen,
# by the worker that found the game window (the program's events are in $work/events.log).
expect_screen_reading() {
  local pane=$1 value=$2 timeout=$3
  if ! wait_until "$timeout" screen_matches "$pane" "CS: $value +\(OCR\)"; then
    echo "FAIL: no '$value (OCR)' after $timeout s; screen was:" >&2
    screen_of "$pane" >&2
    echo "diagnostic events:" >&2
    cat "$work/events.log" >&2 2>/dev/null || true
    exit 1
  fi
  grep -qF "ocr: capturing from monitor" "$work/events.log" || fail "no capture event: $(cat "$work/events.log")"
  grep -F "ocr: capturing from monitor" "$work/events.log" | grep -qF "(League window)" ||
    fail "the game window was not found: $(grep -F 'capturing from monitor' "$work/events.log")"
}

# Fails unless pane $1 is back on the normal screen with a visible cursor ($2: the case, for the message).
expect_terminal_back() {
  [ "$(tmx display-message -p -t "$1" '#{alternate_on}')" = "0" ] || fail "${2:+$2: }still on the alternate screen"
  [ "$(tmx display-message -p -t "$1" '#{cursor_flag}')" = "1" ] || fail "${2:+$2: }cursor still hidden"
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
