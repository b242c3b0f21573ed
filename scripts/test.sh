#!/usr/bin/env bash
# Installs what the build needs and builds the libraries made from Debian's sources (cached),
# then builds and runs every test: the sanitizer build (AddressSanitizer +
# UndefinedBehaviorSanitizer), the ThreadSanitizer build of the concurrency tests, and the
# release build with the end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/build-deps.sh host
jobs=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

run_preset() {
  local preset=$1
  shift
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: tests"
  ctest --preset "$preset" -j"$jobs" "$@"
}

run_preset asan -LE e2e
run_preset tsan
run_preset release
