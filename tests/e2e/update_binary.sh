#!/usr/bin/env bash
# --update of the real program, copied into a temporary folder, against the demo release
# server, signed: the program is the build that trusts the tests' release key, which the demo
# signs with. "y" verifies the signature, replaces it and the new copy runs; "n", a wrong
# checksum, each signing fault and a killed download leave it byte for byte as it was, and the
# next run after a kill goes ahead at once; a folder the user may not write gives the
# permission message naming the executable. The build that trusts no key updates as before.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_built lanewatch lanewatch-signed-test lanewatch-demo-release
program=$BIN_DIR/lanewatch-signed-test
make_work_dir lanewatch-update
chmod 755 "$work"
cd "$work"  # the demo server would serve a ./dist folder

# The "new release": the real program, marked.
make_new_build "$program" ""

start_demo() { start_release_server --program "$work/new-build" "$@"; }
fresh_copy() {
  rm -rf "$work/app"
  mkdir -p "$work/app"
  chmod 755 "$work/app"
  cp "${1:-$program}" "$work/app/lanewatch"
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
same_as_before() { cmp -s "$work/app/lanewatch" "$program" || fail "$1: the executable changed"; }
only_the_program_left() {
  local files
  files=$(ls -A "$work/app")
  [ "$files" = "lanewatch" ] || fail "$1: left behind: $files"
}
# The case $1 failed saying $2, and left the program as it was.
expect_refusal() {
  expect_update_failed "$1" "$2"
  same_as_before "$1"
  only_the_program_left "$1"
}
updated="Updated to v1.4.0. Restart lanewatch to use it."

echo "-- up to date"
fresh_copy
start_demo --latest 1.3.3
update $'y\n'
expect_update_done "up to date" "Already on the latest version (v1.3.3)."
same_as_before "up to date"

echo "-- y replaces the program and the new copy runs"
start_demo
update $'y\n'
expect_update_done "y" "$updated"
grep -qxF "Signature: verified (key FA47B6358E6F5593)" "$work/out" || fail "y: no verified signature: $(cat "$work/out")"
cmp -s "$work/app/lanewatch" "$work/new-build-1.4.0" || fail "y: the executable is not the new build"
[ -x "$work/app/lanewatch" ] || fail "y: the new executable lost its run bit"
[ "$("$work/app/lanewatch" --version | head -n 1)" = "lanewatch 1.4.0" ] || fail "y: the new copy does not run"
only_the_program_left "y"

echo "-- n leaves it untouched"
fresh_copy
update $'n\n'
expect_refusal "n" "Update cancelled; nothing was changed."

echo "-- a wrong checksum leaves it untouched"
start_demo --fault wrong-checksum
update $'y\n'
expect_refusal "wrong checksum" "does not match its checksum"

echo "-- a signature missing, by another key, over other bytes or for another version leaves it untouched"
for fault in "${signing_faults[@]}"; do
  start_demo --fault "${fault%%:*}"
  update $'y\n'
  expect_refusal "${fault%%:*}" "${fault#*:}"
  if grep -qF "Running the new" "$work/out"; then fail "${fault%%:*}: the new program was run"; fi
done

echo "-- the build that trusts no key updates as before, signatures or not"
fresh_copy "$BIN_DIR/lanewatch"
start_demo --fault wrong-key
update $'y\n'
expect_update_done "no key" "$updated"
if grep -qF "Signature" "$work/out"; then fail "no key: it spoke of signatures: $(cat "$work/out")"; fi
fresh_copy

echo "-- a killed download leaves it intact; the next run goes ahead at once"
start_demo --fault slow --slow-rate 400000
printf 'y\n' | env -i PATH="$PATH" HOME="$work" LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" \
  "$work/app/lanewatch" --update >"$work/out" 2>"$work/err" &
updater=$!
wait_until 30 compgen -G "$work/app/lanewatch.download-*" >/dev/null ||
  fail "killed download: the download never started: $(cat "$work/out" "$work/err")"
sleep 0.5
kill -KILL "$updater"
wait "$updater" 2>/dev/null || true
same_as_before "killed download"
[ "$("$work/app/lanewatch" --version | head -n 1)" = "lanewatch 1.3.3" ] || fail "killed download: the program does not run"
start_demo
update $'y\n'  # no waiting: the killed run holds nothing any more
expect_update_done "after the kill" "$updated"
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
