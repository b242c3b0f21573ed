#!/usr/bin/env bash
# Builds the release assets into dist/ from the release and windows builds (built if missing):
#   lanewatch-<version>-windows-x86_64.zip     lanewatch.exe and README.txt at the root
#   lanewatch-<version>-linux-x86_64.tar.gz    lanewatch and README.txt at the root
# README.txt is the player's README (docs/README-player.txt), with CRLF line endings in the zip.
# each with a .sha256 beside it (sha256sum format). The programs are stripped; entries are in a
# fixed order with fixed owners, modes and times (the last commit's, or SOURCE_DATE_EPOCH), so
# the same programs give the same archives.
# With LANEWATCH_CODESIGN_CERT and LANEWATCH_CODESIGN_KEY (PEM certificate chain and key; the
# key's password, if any, in LANEWATCH_CODESIGN_PASSWORD) lanewatch.exe is Authenticode-signed
# before it is packed, time-stamped when LANEWATCH_TIMESTAMP_URL names an RFC 3161 server.
# Beside the assets: the winget manifests (dist/winget/manifests/...) and the scoop manifest
# (dist/scoop/lanewatch.json) of this version, for the release server LANEWATCH_RELEASE_URL
# (default https://releases.lanewatch.app).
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
# The release server's public address: Gitea lists the releases under /api/v1 and serves a
# release's files under /<owner>/<repo>/releases/download/<tag>/.
release_url=${LANEWATCH_RELEASE_URL:-https://releases.lanewatch.app}
release_url=${release_url%/}
[[ "$release_url" =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/-]*)?$ ]] || {
  echo "package: LANEWATCH_RELEASE_URL must be a plain https address: $release_url" >&2
  exit 1
}
# The manifests' license field.
license=${LANEWATCH_LICENSE:-Proprietary}
[[ "$license" =~ ^[A-Za-z0-9][A-Za-z0-9\ .+-]*$ ]] || {
  echo "package: LANEWATCH_LICENSE may hold letters, digits, blanks, '.', '+' and '-' only: $license" >&2
  exit 1
}

# Authenticode, SHA-256. The signing time is the sources' time, like the archives' times, so
# one key signs one program into the same bytes; a time stamp vouches for the real time.
codesign_exe() {
  local exe=$1 cert=${LANEWATCH_CODESIGN_CERT:-} key=${LANEWATCH_CODESIGN_KEY:-}
  if [ -z "$cert" ] && [ -z "$key" ]; then
    echo "== lanewatch.exe: not signed (LANEWATCH_CODESIGN_CERT and LANEWATCH_CODESIGN_KEY are not set)"
    return 0
  fi
  if [ -z "$cert" ] || [ -z "$key" ] || [ ! -r "$cert" ] || [ ! -r "$key" ]; then
    echo "package: LANEWATCH_CODESIGN_CERT and LANEWATCH_CODESIGN_KEY must both name readable PEM files" >&2
    exit 1
  fi
  local args=(sign -certs "$cert" -key "$key" -h sha256 -n lanewatch -i "$release_url/quillon/lanewatch"
    -time "$epoch")
  if [ -n "${LANEWATCH_CODESIGN_PASSWORD:-}" ]; then
    # From a file in the private stage folder: a command line is seen by every user.
    (umask 077 && printf '%s' "$LANEWATCH_CODESIGN_PASSWORD" >"$stage/codesign-password")
    args+=(-readpass "$stage/codesign-password")
  fi
  [ -z "${LANEWATCH_TIMESTAMP_URL:-}" ] || args+=(-ts "$LANEWATCH_TIMESTAMP_URL")
  quiet osslsigncode "${args[@]}" -in "$exe" -out "$exe.signed"
  rm -f "$stage/codesign-password"
  mv "$exe.signed" "$exe"
  echo "== lanewatch.exe: signed (Authenticode, SHA-256${LANEWATCH_TIMESTAMP_URL:+, time stamp from $LANEWATCH_TIMESTAMP_URL})"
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
codesign_exe "$stage/windows/lanewatch.exe"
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

# What winget and scoop install: the Windows zip, its exe as the command "lanewatch". Schema
# 1.12.0 is the newest that the winget community repository's validation accepts.
write_manifests() {
  local id=Quillon.Lanewatch schema=1.12.0
  local page=$release_url/quillon/lanewatch
  local zip_url=$page/releases/download/v$version/$zip_name
  local summary="A live terminal dashboard for League of Legends matches, with the game events, CS per minute and the players"
  local sha256 day dir=dist/winget/manifests/q/Quillon/Lanewatch/$version
  sha256=$(cut -d ' ' -f 1 "dist/$zip_name.sha256")
  day=$(date -u -d "@$epoch" +%Y-%m-%d)
  rm -rf dist/winget dist/scoop
  mkdir -p "$dir" dist/scoop
  cat >"$dir/$id.yaml" <<EOF
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.version.$schema.schema.json
PackageIdentifier: $id
PackageVersion: $version
DefaultLocale: en-US
ManifestType: version
ManifestVersion: $schema
EOF
  cat >"$dir/$id.installer.yaml" <<EOF
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.installer.$schema.schema.json
PackageIdentifier: $id
PackageVersion: $version
InstallerType: zip
NestedInstallerType: portable
NestedInstallerFiles:
- RelativeFilePath: lanewatch.exe
  PortableCommandAlias: lanewatch
Commands:
- lanewatch
ReleaseDate: $day
Installers:
- Architecture: x64
  InstallerUrl: $zip_url
  InstallerSha256: ${sha256^^}
ManifestType: installer
ManifestVersion: $schema
EOF
  cat >"$dir/$id.locale.en-US.yaml" <<EOF
# yaml-language-server: \$schema=https://aka.ms/winget-manifest.defaultLocale.$schema.schema.json
PackageIdentifier: $id
PackageVersion: $version
PackageLocale: en-US
Publisher: quillon
PublisherUrl: $release_url/quillon
PackageName: lanewatch
PackageUrl: $page
License: $license
ShortDescription: "$summary"
Moniker: lanewatch
Tags:
- league-of-legends
- terminal
- dashboard
ReleaseNotesUrl: $page/releases/tag/v$version
ManifestType: defaultLocale
ManifestVersion: $schema
EOF
  # checkver reads the newest release of the list; autoupdate takes the hash from its .sha256.
  cat >dist/scoop/lanewatch.json <<EOF
{
    "version": "$version",
    "description": "$summary",
    "homepage": "$page",
    "license": "$license",
    "architecture": {
        "64bit": {
            "url": "$zip_url",
            "hash": "$sha256"
        }
    },
    "bin": "lanewatch.exe",
    "checkver": {
        "url": "$release_url/api/v1/repos/quillon/lanewatch/releases?draft=false&pre-release=false&limit=1",
        "jsonpath": "\$[0].tag_name",
        "regex": "v?([0-9.]+)"
    },
    "autoupdate": {
        "architecture": {
            "64bit": {
                "url": "$page/releases/download/v\$version/lanewatch-\$version-windows-x86_64.zip",
                "hash": {
                    "url": "\$url.sha256"
                }
            }
        }
    }
}
EOF
}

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

write_manifests
echo "== packages: $(cd dist && ls "$zip_name" "$tar_name" | tr '\n' ' ')(in dist/)"
