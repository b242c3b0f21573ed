#!/usr/bin/env bash
# Packs the release signed with the tests' key (scripts/package.sh with LANEWATCH_SIGNING_KEY)
# and checks what a maintainer's signed release would hold: each asset's .minisig verifies with
# minisign against the public key, names "lanewatch <version> <asset>", and the packed Linux
# program trusts that key (it refuses an unsigned release and installs a signed one). Then packs
# again without the key, which must sign nothing and leave dist/ as the unsigned builds give it.
# Needs the release build's demo release server (build/release/bin).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export BIN_DIR=${BIN_DIR:-$root/build/release/bin}
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$root/tests/e2e/tmux_helpers.bash"
need_built lanewatch-demo-release
version=$(sed -n 's/^project(lanewatch VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
keys=$root/tests/update/keys
assets=("lanewatch-$version-windows-x86_64.zip" "lanewatch-$version-linux-x86_64.tar.gz")
make_work_dir lanewatch-signatures

echo "-- signed"
LANEWATCH_SIGNING_KEY=$keys/release-test.key "$root/scripts/package.sh" | tee "$work/package.out"
grep -qxF "== signatures: each asset's .minisig, by $keys/release-test.key" "$work/package.out" ||
  fail "package.sh did not say it signed"
for name in "${assets[@]}"; do
  minisign -V -p "$keys/release-test.pub" -m "$root/dist/$name" >"$work/verify.out" 2>&1 ||
    fail "$name: $(cat "$work/verify.out")"
  grep -qxF "Trusted comment: lanewatch $version $name" "$work/verify.out" || fail "$name: $(cat "$work/verify.out")"
done

echo "-- the packed program trusts the key"
mkdir -p "$work/app"
tar -xzf "$root/dist/lanewatch-$version-linux-x86_64.tar.gz" -C "$work/app" lanewatch
make_new_build "$work/app/lanewatch" ""
cd "$work"
for fault in unsigned none; do
  start_release_server --program "$work/new-build" --fault "$fault"
  set +e
  printf 'y\n' | env -i PATH="$PATH" HOME="$work" LANEWATCH_UPDATE_HOST="http://127.0.0.1:$port" \
    "$work/app/lanewatch" --update >"$work/out" 2>"$work/err"
  rc=$?
  set -e
  if [ "$fault" = unsigned ]; then
    expect_update_failed "unsigned" "this build installs only releases signed with key FA47B6358E6F5593"
  else
    expect_update_done "signed" "Updated to v1.4.0. Restart lanewatch to use it."
  fi
done

echo "-- unsigned"
"$root/scripts/package.sh" | tee "$work/package.out"
grep -qxF "== signatures: none (LANEWATCH_SIGNING_KEY is not set)" "$work/package.out" ||
  fail "package.sh did not say it signed nothing"
for name in "${assets[@]}"; do [ ! -e "$root/dist/$name.minisig" ] || fail "$name.minisig is left"; done
echo "PASS"
