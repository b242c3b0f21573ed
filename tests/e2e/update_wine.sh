#!/usr/bin/env bash
# --update of the Windows program under wine, against the demo release server: "y" renames
# the running lanewatch.exe aside and puts the new one in its place, the new copy runs and the
# old one is removed at the next start; "n", a wrong checksum and a killed download leave it
# byte for byte as it was. Needs the Windows build (LANEWATCH_WINDOWS_EXE, else build/windows/bin/lanewatch.exe).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

: "${BIN_DIR:?BIN_DIR must name the folder with the built executables}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
exe=${LANEWATCH_WINDOWS_EXE:-$SOURCE_DIR/build/windows/bin/lanewatch.exe}
[ -f "$exe" ] || { echo "SKIP: no Windows build at $exe"; exit 77; }
[ -x "$BIN_DIR/lanewatch-demo-release" ] || { echo "SKIP: $BIN_DIR/lanewatch-demo-release is not built"; exit 77; }
command -v wine >/dev/null || { echo "SKIP: wine is not installed"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-update-wine.XXXXXX")
demo_pid=
cleanup() {
  [ -z "$demo_pid" ] || { kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; }
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
wineboot -i >/dev/null 2>&1
wineserver -w

cp "$exe" "$work/new-build.exe"
printf '\n#lanewatch-new-build\n' >>"$work/new-build.exe"  # trailing bytes do not change how a PE runs
# The demo server offers it as a build of the release's version, as this expected copy is.
perl -0777 -pe 's/(?<=[\0\/ ])1\.3\.3(?=\0)/1.4.0/g' "$work/new-build.exe" >"$work/new-build-1.4.0.exe"

start_demo() {
  [ -z "$demo_pid" ] || { kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; }
  port=$(free_port) || fail "no free port"
  "$BIN_DIR/lanewatch-demo-release" --port "$port" --windows --packaging zip --program "$work/new-build.exe" "$@" \
    >"$work/demo.log" 2>&1 &
  demo_pid=$!
  wait_for_port "$port" 60 || { cat "$work/demo.log" >&2; exit 1; }
}
fresh_copy() {
  rm -rf "$work/app"
  mkdir -p "$work/app"
  cp "$exe" "$work/app/lanewatch.exe"
}
update() {  # $1: the answer
  set +e
  printf '%s' "$1" | (cd "$work/app" && LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" wine lanewatch.exe --update) \
    >"$work/out" 2>"$work/err"
  rc=$?
  set -e
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
}
same_as_before() { cmp -s "$work/app/lanewatch.exe" "$exe" || fail "$1: lanewatch.exe changed"; }

echo "-- y renames the running program aside and installs the new one"
fresh_copy
start_demo
update $'y\n'
[ "$rc" = 0 ] || fail "y: exit $rc: $(cat "$work/err.txt")"
[ "$(tail -n 1 "$work/out.txt")" = "Updated to v1.4.0. Restart lanewatch to use it." ] || fail "y: $(cat "$work/out.txt")"
cmp -s "$work/app/lanewatch.exe" "$work/new-build-1.4.0.exe" || fail "y: lanewatch.exe is not the new build"
[ -f "$work/app/lanewatch.exe.old" ] || fail "y: the old program was not moved aside"
[ "$(ls -A "$work/app" | sort | tr '\n' ' ')" = "lanewatch.exe lanewatch.exe.old " ] || fail "y: left behind: $(ls -A "$work/app")"
(cd "$work/app" && wine lanewatch.exe --version) | tr -d '\r' | grep -qxF "lanewatch 1.4.0" || fail "y: the new copy does not run"

echo "-- the next start removes the old program"
start_demo --latest 1.3.3
update $'y\n'
[ "$rc" = 0 ] || fail "up to date: exit $rc: $(cat "$work/err.txt")"
[ "$(tail -n 1 "$work/out.txt")" = "Already on the latest version (v1.3.3)." ] || fail "$(cat "$work/out.txt")"
[ ! -e "$work/app/lanewatch.exe.old" ] || fail "lanewatch.exe.old is still there"

echo "-- n and a wrong checksum leave it untouched"
fresh_copy
start_demo
update $'n\n'
[ "$rc" = 1 ] || fail "n: exit $rc"
grep -qF "Update cancelled; nothing was changed." "$work/err.txt" || fail "n: $(cat "$work/err.txt")"
same_as_before "n"
start_demo --fault wrong-checksum
update $'y\n'
[ "$rc" = 1 ] || fail "wrong checksum: exit $rc"
grep -qF "does not match its checksum" "$work/err.txt" || fail "wrong checksum: $(cat "$work/err.txt")"
same_as_before "wrong checksum"
[ "$(ls -A "$work/app")" = "lanewatch.exe" ] || fail "left behind: $(ls -A "$work/app")"

echo "-- a killed download leaves it intact"
fresh_copy
start_demo --fault slow --slow-rate 200000
printf 'y\n' | (cd "$work/app" && LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" wine lanewatch.exe --update) \
  >"$work/out" 2>"$work/err" &
updater=$!
download_started() { compgen -G "$work/app/lanewatch.exe.download-*" >/dev/null; }
for _ in $(seq 1 150); do
  download_started && break
  sleep 0.1
done
download_started || fail "killed download: it never started: $(cat "$work/out" "$work/err")"
sleep 0.5
wineserver -k  # every process of this test's private prefix, the updater among them
wait "$updater" 2>/dev/null || true
same_as_before "killed download"
(cd "$work/app" && wine lanewatch.exe --version) | tr -d '\r' | grep -qxF "lanewatch 1.3.3" || fail "killed download: it does not run"
start_demo --latest 1.3.3
update $'y\n'  # the killed run holds nothing any more: its download goes at this start
[ "$rc" = 0 ] || fail "after the kill: exit $rc: $(cat "$work/err.txt")"
[ "$(ls -A "$work/app")" = "lanewatch.exe" ] || fail "after the kill: left behind: $(ls -A "$work/app")"

echo "PASS"
