#!/usr/bin/env bash
# Builds the release assets into dist/ from the release and windows builds (built if missing):
#   lanewatch-<version>-windows-x86_64.zip     lanewatch.exe and README.txt at the root
#   lanewatch-<version>-linux-x86_64.tar.gz    lanewatch and README.txt at the root
# README.txt is the player's README (docs/README-player.txt), with CRLF line endings in the zip.
# each with a .sha256 beside it (sha256sum format). The programs are stripped; entries are in a
# fixed order with fixed owners, modes and times (the last commit's, or SOURCE_DATE_EPOCH), so
# the same programs give the same archives.
#
# Signing: with LANEWATCH_SIGNING_KEY naming a minisign secret key file (its password in
# LANEWATCH_SIGNING_PASSWORD, or none), each asset also gets <asset>.minisig with the trusted
# comment "lanewatch <version> <asset>", and the programs packed are built (in
# build/<preset>-signed) trusting that key's public half: the .pub beside the key file, or
# LANEWATCH_RELEASE_PUBLIC_KEYS (;-separated) when set, so a build can trust the next key too
# while keys are rotated. Without it nothing is signed and the assets are those of the builds
# as they stand.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
version=$(sed -n 's/^project(lanewatch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
linux_bin=build/release/bin/lanewatch
windows_exe=build/windows/bin/lanewatch.exe

log=$(mktemp "${TMPDIR:-/tmp}/lanewatch-package.XXXXXX")
stage=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-package.XXXXXX")
trap 'rm -rf "$stage" "$log"' EXIT
quiet() { "$@" >>"$log" 2>&1 || { cat "$log" >&2; echo "package: $* failed" >&2; exit 1; }; }

build_if_missing() {
  local preset=$1 file=$2
  [ -e "$file" ] && return 0
  [ "$preset" = windows ] && quiet ./scripts/build-deps.sh windows
  [ "$preset" = release ] && quiet ./scripts/build-deps.sh host
  quiet cmake --preset "$preset"
  quiet cmake --build --preset "$preset" --target lanewatch
}
signing_key=${LANEWATCH_SIGNING_KEY:-}
if [ -n "$signing_key" ]; then
  [ -r "$signing_key" ] || { echo "package: cannot read the signing key $signing_key" >&2; exit 1; }
  command -v minisign >/dev/null || { echo "package: minisign is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  trusted_keys=${LANEWATCH_RELEASE_PUBLIC_KEYS:-}
  if [ -z "$trusted_keys" ]; then
    pub=${signing_key%.key}.pub
    [ -r "$pub" ] || { echo "package: no public key $pub beside $signing_key (or set LANEWATCH_RELEASE_PUBLIC_KEYS)" >&2; exit 1; }
    trusted_keys=$(sed -n 2p "$pub")
  fi
  # Builds of their own, so the everyday ones (and their tests) keep trusting no key.
  for preset in release windows; do
    [ "$preset" = windows ] && quiet ./scripts/build-deps.sh windows
    [ "$preset" = release ] && quiet ./scripts/build-deps.sh host
    quiet cmake --preset "$preset" -B "build/$preset-signed" -DLANEWATCH_RELEASE_PUBLIC_KEYS="$trusted_keys" \
      -DLANEWATCH_BUILD_TESTS=OFF -DLANEWATCH_BUILD_TOOLS=OFF -DLANEWATCH_BUILD_BENCH=OFF
    quiet cmake --build "build/$preset-signed" --target lanewatch
  done
  linux_bin=build/release-signed/bin/lanewatch
  windows_exe=build/windows-signed/bin/lanewatch.exe
else
  build_if_missing release "$linux_bin"
  build_if_missing windows "$windows_exe"
fi

mkdir -p "$stage/windows" "$stage/linux" dist
# strip writes the time of the strip into the PE header unless told a time: none, as the link.
SOURCE_DATE_EPOCH=0 quiet x86_64-w64-mingw32-strip -o "$stage/windows/lanewatch.exe" "$windows_exe"
quiet strip -o "$stage/linux/lanewatch" "$linux_bin"
player_readme() { sed -e "s/@VERSION@/$version/" -e "s/^@$1 //" -e "s/^@$1\$//" -e t -e '/^@/d' docs/README-player.txt; }
player_readme windows | sed 's/$/\r/' >"$stage/windows/README.txt"
player_readme linux >"$stage/linux/README.txt"
chmod 0755 "$stage/windows/lanewatch.exe" "$stage/linux/lanewatch"
chmod 0644 "$stage/windows/README.txt" "$stage/linux/README.txt"
touch -d "@$epoch" "$stage"/windows/* "$stage"/linux/*

zip_name=lanewatch-$version-windows-x86_64.zip
tar_name=lanewatch-$version-linux-x86_64.tar.gz
rm -f "dist/$zip_name" "dist/$tar_name"
# zip stores local times: UTC keeps them the same on every machine. -X: no owner fields.
(cd "$stage/windows" && TZ=UTC quiet zip -X -D -9 "$root/dist/$zip_name" lanewatch.exe README.txt)
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" --format=gnu \
  -C "$stage/linux" -cf - lanewatch README.txt | gzip -9 -n >"dist/$tar_name"

for name in "$zip_name" "$tar_name"; do
  (cd dist && sha256sum "$name" >"$name.sha256")
done

# minisign signatures over the packed assets, checked against the keys the programs trust.
for name in "$zip_name" "$tar_name"; do rm -f "dist/$name.minisig"; done
if [ -n "$signing_key" ]; then
  for name in "$zip_name" "$tar_name"; do
    printf '%s\n' "${LANEWATCH_SIGNING_PASSWORD:-}" |
      quiet minisign -S -s "$signing_key" -m "dist/$name" -x "dist/$name.minisig" -t "lanewatch $version $name"
    verified=""
    IFS=';' read -ra keys <<<"$trusted_keys"
    for key in "${keys[@]}"; do
      minisign -V -q -P "$key" -m "dist/$name" -x "dist/$name.minisig" >/dev/null 2>&1 && verified=1
    done
    [ -n "$verified" ] || { echo "package: $signing_key is not the secret half of a key the programs trust" >&2; exit 1; }
  done
  echo "== signatures: each asset's .minisig, by $signing_key"
else
  echo "== signatures: none (LANEWATCH_SIGNING_KEY is not set)"
fi
echo "== packages: $(cd dist && ls "$zip_name" "$tar_name" | tr '\n' ' ')(in dist/)"
