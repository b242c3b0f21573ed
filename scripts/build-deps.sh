#!/usr/bin/env bash
# Builds the third-party libraries that lanewatch cannot take from Debian's binary packages as
# they stand, from Debian's own source packages of the versions installed here:
#   host     Tesseract without OpenMP (static; OpenMP's spinning threads cost a player's CPU),
#            and the toml++ headers with an upstream fix, compiled into the program.
#   windows  every library lanewatch.exe links, cross-built with mingw-w64 (static).
# Each target goes into a prefix outside the clone, keyed by the source versions, the compilers
# and this recipe, and is reused when present: a second run, or a second clone on this machine,
# costs nothing. build/deps/<target> in the clone links to the prefix in use; the CMake presets
# read it there.
#
# Usage: scripts/build-deps.sh [host|windows]...        (default: host windows)
# Environment: LANEWATCH_DEPS_CACHE  where prefixes live (default /var/cache/lanewatch-deps)
#              LANEWATCH_DEPS_JOBS   parallel jobs (default: the CPUs this process may use)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${LANEWATCH_DEPS_CACHE:-/var/cache/lanewatch-deps}
jobs=${LANEWATCH_DEPS_JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32
targets=("$@")
((${#targets[@]})) || targets=(host windows)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

die() { echo "build-deps: $*" >&2; exit 1; }

# ---------------------------------------------------------------------------------------------
# Source packages

# "<source package>:<binary package>" for each library of a target: the version built is the
# source version of the binary package installed here, the one the Linux build uses.
host_sources=(tesseract:libtesseract-dev leptonlib:libleptonica-dev tomlplusplus:libtomlplusplus-dev)
windows_sources=(
  "${host_sources[@]}"
  zlib:libz-mingw-w64-dev libpng1.6:libpng-dev curl:libcurl4-openssl-dev
  libarchive:libarchive-dev utf8proc:libutf8proc-dev fmtlib:libfmt-dev googletest:googletest
)

installed_source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || die "$1 is not installed (run scripts/install-deps.sh)"
}

# Source entries derived from the machine's own binary entries, so no mirror is named here.
enable_source_entries() {
  apt-cache showsrc tesseract 2>/dev/null | grep -q '^Package:' && return 0
  local d=/etc/apt/sources.list.d tmp
  tmp=$(mktemp)
  for f in "$d"/*.sources; do
    [ -e "$f" ] && [ "$(basename "$f")" != lanewatch-deb-src.sources ] || continue
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /(^|\n)Types:[^\n]*\<deb\>/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  "${sudo_cmd[@]}" install -m 644 "$tmp" "$d/lanewatch-deb-src.sources"
  : >"$tmp"
  for f in /etc/apt/sources.list "$d"/*.list; do
    [ -e "$f" ] && [ "$(basename "$f")" != lanewatch-deb-src.list ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$tmp"
  done
  [ -s "$tmp" ] && "${sudo_cmd[@]}" install -m 644 "$tmp" "$d/lanewatch-deb-src.list"
  rm -f "$tmp"
  "${sudo_cmd[@]}" apt-get update -qq
}

# The version to fetch: the installed one, or when the archive no longer carries it (a
# security update superseded it), the newest revision of the same upstream release.
fetch_version() {
  local pkg=$1 want=$2 upstream avail
  avail=$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p')
  if grep -qxF "$want" <<<"$avail"; then echo "$want"; return; fi
  upstream=${want%-*}
  grep -F "$upstream-" <<<"$avail" | sort -V | tail -1 | grep . ||
    die "no source package $pkg $upstream in the archive (have: $(echo $avail))"
}

# Unpacks a source package (Debian's patches applied) into $work/<pkg> and prints the path.
unpack() {
  local pkg=$1 want=$2 ver dsc
  ver=$(fetch_version "$pkg" "$want")
  dsc="$cache/src/${pkg}_${ver#*:}.dsc"
  if [ ! -e "$dsc" ]; then
    mkdir -p "$cache/src"
    (cd "$cache/src" && apt-get source -qq --download-only "$pkg=$ver") >>"$log" 2>&1 ||
      die "apt-get source $pkg=$ver failed; see $log"
  fi
  echo "$pkg $ver" >>"$stage/SOURCES"
  rm -rf "$work/$pkg"
  dpkg-source -x "$dsc" "$work/$pkg" >>"$log" 2>&1 || die "unpacking $dsc failed; see $log"
  echo "$work/$pkg"
}

# ---------------------------------------------------------------------------------------------
# Recipes. $stage is the prefix being filled, $work a scratch folder, $log the build log.

# The prefix is moved into place when complete: pkg-config files name their own folder instead
# of the staging path, and libtool archives (which name it too) are not needed.
relocatable() {
  rm -f "$stage"/lib/*.la
  [ -d "$stage/lib/pkgconfig" ] && sed -i "s|$stage|\${pcfiledir}/../..|g" "$stage"/lib/pkgconfig/*.pc
  return 0
}

# One recipe for both targets: Debian's build (autotools, -O2) without OpenMP, the training
# tools, the ScrollView viewer, libarchive and libcurl.
build_tesseract() {
  local host=$1 src
  src=$(unpack tesseract "${versions[tesseract]}")
  (
    cd "$src"
    ./autogen.sh
    mkdir _build && cd _build
    ../configure ${host:+--host=$host} --prefix="$stage" --disable-shared --enable-static \
      --disable-openmp --disable-graphics --disable-doc --disable-tessdata-prefix \
      --without-curl --without-archive \
      CXXFLAGS="-O2 -ffile-prefix-map=$src=." PKG_CONFIG_PATH="$stage/lib/pkgconfig"
    make -j"$jobs" libtesseract.la
    make install-libLTLIBRARIES install-pkgincludeHEADERS install-pkgconfigDATA
  ) >>"$log" 2>&1 || die "tesseract failed; see $log"
  relocatable
}

# Debian's toml++ headers (the ones the Linux build would use) with the upstream fix for a
# non-ASCII character that reaches TOML_UNREACHABLE, compiled header-only into the program.
install_tomlplusplus() {
  mkdir -p "$stage/include"
  cp -r /usr/include/toml++ "$stage/include/"
  patch -s -p1 -d "$stage/include/toml++" <"$root/scripts/deps/tomlplusplus-3.3.0-non-ascii-whitespace.patch" >>"$log" 2>&1 ||
    die "patching toml++ failed; see $log"
  echo "tomlplusplus ${versions[tomlplusplus]} (headers)" >>"$stage/SOURCES"
}

build_host() {
  build_tesseract ""
  install_tomlplusplus
}

build_windows() {
  die "the Windows dependencies are not part of this recipe yet"
}

# ---------------------------------------------------------------------------------------------
# Cache

declare -A versions
load_versions() {
  local -n list="${1}_sources"
  local entry
  for entry in "${list[@]}"; do
    versions[${entry%%:*}]=$(installed_source_version "${entry#*:}")
  done
}

recipe_key() {
  local -n list="${1}_sources"
  local entry
  {
    for entry in "${list[@]}"; do echo "${entry%%:*} ${versions[${entry%%:*}]}"; done
    if [ "$1" = windows ]; then "$mingw-g++-posix" --version | head -1; else g++ --version | head -1; fi
    cat "$root/scripts/build-deps.sh" "$root"/scripts/deps/*
  } | sha256sum | cut -c1-16
}

for target in "${targets[@]}"; do
  case $target in host | windows) ;; *) die "unknown target $target (host or windows)" ;; esac
  load_versions "$target"
  prefix="$cache/$target-$(recipe_key "$target")"
  link="$root/build/deps/$target"
  if [ ! -e "$prefix/COMPLETE" ]; then
    mkdir -p "$cache" 2>/dev/null || { "${sudo_cmd[@]}" mkdir -p "$cache" && "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$cache"; }
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -e "$prefix/COMPLETE" ]; then
      echo "== dependencies ($target): building into $prefix"
      started=$SECONDS
      work=$(mktemp -d "$cache/work-$target.XXXXXX")
      stage="$work/prefix"
      log="$work/build.log"
      mkdir -p "$stage"
      enable_source_entries >>"$log" 2>&1 || die "enabling source entries failed; see $log"
      "build_$target"
      rm -rf "$prefix"
      mv "$stage" "$prefix"
      mv "$log" "$prefix/build.log"
      touch "$prefix/COMPLETE"
      rm -rf "$work"
      echo "== dependencies ($target): built in $((SECONDS - started)) s"
    fi
    exec 9>&-
  fi
  mkdir -p "$(dirname "$link")"
  ln -sfn "$prefix" "$link"
done
