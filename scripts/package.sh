#!/usr/bin/env bash
# Builds the release assets into dist/ from the release and windows builds (built if missing):
#   lanewatch-<version>-windows-x86_64.zip     lanewatch.exe and README.txt at the root
#   lanewatch-<version>-linux-x86_64.tar.gz    lanewatch and README.txt at the root
# README.txt is the player's README (docs/README-player.txt), with CRLF line endings in the zip.
# each with a .sha256 beside it (sha256sum format). The programs are stripped; entries are in a
# fixed order with fixed owners, modes and times (the last commit's, or SOURCE_DATE_EPOCH), so
# the same programs give the same archives.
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
build_if_missing release "$linux_bin"
build_if_missing windows "$windows_exe"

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
echo "== packages: $(cd dist && ls "$zip_name" "$tar_name" | tr '\n' ' ')(in dist/)"
