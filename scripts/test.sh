#!/usr/bin/env bash
# Installs what the build needs and builds the libraries made from Debian's sources (cached),
# then builds and runs every test: the sanitizer build (AddressSanitizer +
# UndefinedBehaviorSanitizer), the ThreadSanitizer build of the concurrency tests, the release
# build with the end-to-end tests, and the Windows build with its tests under wine. Ends with
# the release packages in dist/ (and their checks: README, manifests, a signed exe).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/build-deps.sh host windows
jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# Configure and build quietly (the log is in build/<preset>.log and shown when it fails).
run_preset() {
  local preset=$1 log=build/$1.log
  shift
  echo "== $preset: configure and build"
  mkdir -p build
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "== $preset: the build failed; the whole log is $log"
    exit 1
  fi
  grep -E 'warning:' "$log" || true
  echo "== $preset: tests"
  ctest --preset "$preset" -j"$jobs" "$@" | tee "build/$preset-tests.log"
}

# The end-to-end scripts mostly wait on a demo match's clock, each with its own tmux server and
# display (the game's port in a private network, other peers on free ports), so they run side by
# side beyond the processor count.
e2e_jobs=$((jobs > 6 ? jobs : 6))

# The Windows tests run under wine in a prefix of their own, removed afterwards.
run_windows() {
  local home
  home=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-wine.XXXXXX")
  export WINEPREFIX=$home/prefix WINEDEBUG=-all
  trap "wineserver -k 2>/dev/null || true; rm -rf '$home'" EXIT
  echo "== windows: wine prefix"
  # A fixed address space layout, as the tests run wine (see tests/CMakeLists.txt).
  setarch "$(uname -m)" -R wineboot -i >"$home/wineboot.log" 2>&1 || { cat "$home/wineboot.log"; exit 1; }
  # One server for the whole run: test programs starting side by side each starting their own
  # server hung now and then.
  wineserver -w
  wineserver -p
  setarch "$(uname -m)" -R wine cmd /c exit
  run_preset windows
}

run_preset asan -LE e2e
run_preset tsan
run_preset release -LE e2e
echo "== release: end-to-end tests"
ctest --preset release -j"$e2e_jobs" -L e2e | tee build/release-e2e-tests.log
# After the release build: the Windows end-to-end runs use its demo peers and tools. In a
# subshell, so the wine prefix's variables and its clean-up stay with it.
(run_windows)
./scripts/package.sh
bash tests/package/readme_check.sh
bash tests/package/manifest_check.sh
bash tests/package/codesign_check.sh
# Signed with the tests' key, then packed again unsigned: dist/ ends as the unsigned assets.
bash tests/package/signatures_check.sh
