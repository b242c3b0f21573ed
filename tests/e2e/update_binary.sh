#!/usr/bin/env bash
# --update of the real program, copied into a temporary folder, against the demo release
# server: "y" replaces it and the new copy runs; "n", a wrong checksum and a killed download
# leave it byte for byte as it was, and the next run after a kill goes ahead at once; a
# folder the user may not write gives the permission message naming the executable.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

: "${BIN_DIR:?BIN_DIR must name the folder with the built executables}"
for exe in lanewatch lanewatch-demo-release; do
  [ -x "$BIN_DIR/$exe" ] || { echo "SKIP: $BIN_DIR/$exe is not built"; exit 77; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-update.XXXXXX")
chmod 755 "$work"
demo_pid=
cleanup() {
  [ -z "$demo_pid" ] || { kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"  # the demo server would serve a ./dist folder

# The "new release": the real program with a marker appended (trailing bytes do not change
# how an ELF file runs), so a replaced copy is told apart from the old one. The demo server
# offers it as a build of the release's version, as this expected copy is.
cp "$BIN_DIR/lanewatch" "$work/new-build"
printf '\n#lanewatch-new-build\n' >>"$work/new-build"
perl -0777 -pe 's/(?<=[\0\/ ])1\.3\.3(?=\0)/1.4.0/g' "$work/new-build" >"$work/new-build-1.4.0"

start_demo() {
  stop_demo
  port=$(free_port) || fail "no free port"
  "$BIN_DIR/lanewatch-demo-release" --port "$port" --program "$work/new-build" "$@" >"$work/demo.log" 2>&1 &
  demo_pid=$!
  wait_for_port "$port" 60 || { cat "$work/demo.log" >&2; exit 1; }
}
stop_demo() {
  [ -z "$demo_pid" ] || { kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; }
  demo_pid=
}
fresh_copy() {
  rm -rf "$work/app"
  mkdir -p "$work/app"
  chmod 755 "$work/app"
  cp "$BIN_DIR/lanewatch" "$work/app/lanewatch"
}
# Runs --update with $1 as the answer; stdout and stderr in $work/out and $work/err.
update() {
  local answer=$1
  shift
  set +e
  printf '%s' "$answer" | "$@" env -i PATH="$PATH" HOME="$work" LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" \
    "$work/app/lanewatch" --update >"$work/out" 2>"$work/err"
  rc=$?
  set -e
}
same_as_before() { cmp -s "$work/app/lanewatch" "$BIN_DIR/lanewatch" || fail "$1: the executable changed"; }
only_the_program_left() {
  local files
  files=$(ls -A "$work/app")
  [ "$files" = "lanewatch" ] || fail "$1: left behind: $files"
}

echo "-- up to date"
fresh_copy
start_demo --latest 1.3.3
update $'y\n'
[ "$rc" = 0 ] || fail "up to date: exit $rc: $(cat "$work/err")"
[ "$(tail -n 1 "$work/out")" = "Already on the latest version (v1.3.3)." ] || fail "up to date: $(cat "$work/out")"
same_as_before "up to date"

echo "-- y replaces the program and the new copy runs"
start_demo
update $'y\n'
[ "$rc" = 0 ] || fail "y: exit $rc: $(cat "$work/err")"
[ "$(tail -n 1 "$work/out")" = "Updated to v1.4.0. Restart lanewatch to use it." ] || fail "y: $(cat "$work/out")"
cmp -s "$work/app/lanewatch" "$work/new-build-1.4.0" || fail "y: the executable is not the new build"
[ -x "$work/app/lanewatch" ] || fail "y: the new executable lost its run bit"
[ "$("$work/app/lanewatch" --version)" = "lanewatch 1.4.0" ] || fail "y: the new copy does not run"
only_the_program_left "y"

echo "-- n leaves it untouched"
fresh_copy
update $'n\n'
[ "$rc" = 1 ] || fail "n: exit $rc"
grep -qF "Update cancelled; nothing was changed." "$work/err" || fail "n: $(cat "$work/err")"
same_as_before "n"
only_the_program_left "n"

echo "-- a wrong checksum leaves it untouched"
start_demo --fault wrong-checksum
update $'y\n'
[ "$rc" = 1 ] || fail "wrong checksum: exit $rc"
grep -qF "does not match its checksum" "$work/err" || fail "wrong checksum: $(cat "$work/err")"
same_as_before "wrong checksum"
only_the_program_left "wrong checksum"

echo "-- a killed download leaves it intact; the next run goes ahead at once"
start_demo --fault slow --slow-rate 400000
printf 'y\n' | env -i PATH="$PATH" HOME="$work" LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" \
  "$work/app/lanewatch" --update >"$work/out" 2>"$work/err" &
updater=$!
download_started() { compgen -G "$work/app/lanewatch.download-*" >/dev/null; }
for _ in $(seq 1 300); do
  download_started && break
  sleep 0.1
done
download_started || fail "killed download: the download never started: $(cat "$work/out" "$work/err")"
sleep 0.5
kill -KILL "$updater"
wait "$updater" 2>/dev/null || true
same_as_before "killed download"
[ "$("$work/app/lanewatch" --version)" = "lanewatch 1.3.3" ] || fail "killed download: the program does not run"
start_demo
update $'y\n'  # no waiting: the killed run holds nothing any more
[ "$rc" = 0 ] || fail "after the kill: exit $rc: $(cat "$work/err")"
[ "$(tail -n 1 "$work/out")" = "Updated to v1.4.0. Restart lanewatch to use it." ] || fail "after the kill: $(cat "$work/out")"
only_the_program_left "after the kill"

echo "-- a folder the user may not write"
fresh_copy
start_demo
if [ "$(id -u)" = 0 ]; then
  # root writes anywhere; run as nobody instead, in a folder root owns.
  command -v setpriv >/dev/null || { echo "SKIP: the permission case needs setpriv as root"; exit 77; }
  update $'y\n' setpriv --reuid=65534 --regid=65534 --clear-groups
else
  chmod 555 "$work/app"
  update $'y\n'
  chmod 755 "$work/app"
fi
[ "$rc" = 1 ] || fail "read-only: exit $rc: $(cat "$work/out")"
expected="Cannot replace $work/app/lanewatch: permission denied.
Re-run with elevated privileges, or move lanewatch somewhere you own."
[ "$(cat "$work/err")" = "
$expected" ] || fail "read-only: stderr was: $(cat "$work/err")"
same_as_before "read-only"
only_the_program_left "read-only"

echo "PASS"
