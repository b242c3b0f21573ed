#!/usr/bin/env bash
# --update of the Windows program under wine, against the demo release server, signed: the
# program is the build that trusts the tests' release key, which the demo signs with. "y"
# verifies the signature, renames the running lanewatch.exe aside and puts the new one in its
# place, the new copy runs and the old one is removed at the next start; "n", a wrong checksum,
# each signing fault and a killed download leave it byte for byte as it was; the build that
# trusts no key updates as before. Needs the Windows build (LANEWATCH_WINDOWS_EXE, else
# build/windows/bin/lanewatch.exe, and lanewatch-signed-test.exe beside it).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"
# shellcheck source=tests/e2e/wine_helpers.bash
source "$here/wine_helpers.bash"

: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
exe=${LANEWATCH_WINDOWS_EXE:-$SOURCE_DIR/build/windows/bin/lanewatch.exe}
unsigned_exe=$exe
exe=${LANEWATCH_WINDOWS_SIGNED_EXE:-$(dirname "$unsigned_exe")/lanewatch-signed-test.exe}
[ -f "$unsigned_exe" ] && [ -f "$exe" ] || { echo "SKIP: no Windows build at $unsigned_exe and $exe"; exit 77; }
need_built lanewatch-demo-release
need_wine

make_work_dir lanewatch-update-wine
cd "$work"
make_wine_prefix
make_new_build "$exe" .exe

start_demo() { start_release_server --windows --packaging zip --program "$work/new-build.exe" "$@"; }
fresh_copy() {
  rm -rf "$work/app"
  mkdir -p "$work/app"
  cp "${1:-$exe}" "$work/app/lanewatch.exe"
}
# The program in the app folder with the options given, the update server being the demo's.
run_app() { (cd "$work/app" && LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" wine lanewatch.exe "$@"); }
# Runs --update with $1 as the answer; its status in rc, its output (without the console's
# carriage returns) in $work/out and $work/err.
update() {
  set +e
  printf '%s' "$1" | run_app --update >"$work/out.raw" 2>"$work/err.raw"
  rc=$?
  set -e
  tr -d '\r' <"$work/out.raw" >"$work/out"
  tr -d '\r' <"$work/err.raw" >"$work/err"
}
same_as_before() { cmp -s "$work/app/lanewatch.exe" "$exe" || fail "$1: lanewatch.exe changed"; }
runs_as() { run_app --version | tr -d '\r' | grep -qxF "lanewatch $1"; }

echo "-- y renames the running program aside and installs the new one"
fresh_copy
start_demo
update $'y\n'
expect_update_done "y" "Updated to v1.4.0. Restart lanewatch to use it."
grep -qxF "Signature: verified (key FA47B6358E6F5593)" "$work/out" || fail "y: no verified signature: $(cat "$work/out")"
cmp -s "$work/app/lanewatch.exe" "$work/new-build-1.4.0.exe" || fail "y: lanewatch.exe is not the new build"
[ -f "$work/app/lanewatch.exe.old" ] || fail "y: the old program was not moved aside"
[ "$(ls -A "$work/app" | sort | tr '\n' ' ')" = "lanewatch.exe lanewatch.exe.old " ] || fail "y: left behind: $(ls -A "$work/app")"
runs_as 1.4.0 || fail "y: the new copy does not run"

echo "-- the next start removes the old program"
start_demo --latest 1.3.3
update $'y\n'
expect_update_done "up to date" "Already on the latest version (v1.3.3)."
[ ! -e "$work/app/lanewatch.exe.old" ] || fail "lanewatch.exe.old is still there"

echo "-- n and a wrong checksum leave it untouched"
fresh_copy
start_demo
update $'n\n'
expect_update_failed "n" "Update cancelled; nothing was changed."
same_as_before "n"
start_demo --fault wrong-checksum
update $'y\n'
expect_update_failed "wrong checksum" "does not match its checksum"
same_as_before "wrong checksum"
[ "$(ls -A "$work/app")" = "lanewatch.exe" ] || fail "left behind: $(ls -A "$work/app")"

echo "-- a signature missing, by another key, over other bytes or for another version leaves it untouched"
for fault in "${signing_faults[@]}"; do
  start_demo --fault "${fault%%:*}"
  update $'y\n'
  expect_update_failed "${fault%%:*}" "${fault#*:}"
  same_as_before "${fault%%:*}"
  [ "$(ls -A "$work/app")" = "lanewatch.exe" ] || fail "${fault%%:*}: left behind: $(ls -A "$work/app")"
done

echo "-- the build that trusts no key updates as before"
fresh_copy "$unsigned_exe"
start_demo --fault wrong-key
update $'y\n'
expect_update_done "no key" "Updated to v1.4.0. Restart lanewatch to use it."
if grep -qF "Signature" "$work/out"; then fail "no key: it spoke of signatures: $(cat "$work/out")"; fi

echo "-- a killed download leaves it intact"
fresh_copy
start_demo --fault slow --slow-rate 200000
printf 'y\n' | run_app --update >"$work/out" 2>"$work/err" &
updater=$!
wait_until 15 compgen -G "$work/app/lanewatch.exe.download-*" >/dev/null ||
  fail "killed download: it never started: $(cat "$work/out" "$work/err")"
sleep 0.5
wineserver -k  # every process of this test's private prefix, the updater among them
wait "$updater" 2>/dev/null || true
same_as_before "killed download"
runs_as 1.3.3 || fail "killed download: it does not run"
start_demo --latest 1.3.3
update $'y\n'  # the killed run holds nothing any more: its download goes at this start
[ "$rc" = 0 ] || fail "after the kill: exit $rc: $(cat "$work/err")"
[ "$(ls -A "$work/app")" = "lanewatch.exe" ] || fail "after the kill: left behind: $(ls -A "$work/app")"

echo "PASS"
