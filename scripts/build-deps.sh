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
# Prefixes of other keys, and downloaded source packages, that no run has used for a few days are
# removed.
#
# Usage: scripts/build-deps.sh [host|windows]...        (default: host windows)
#        scripts/build-deps.sh --list-packages [host|windows]...
#            prints the Debian packages the targets need installed (all in scripts/install-deps.sh)
# Environment: LANEWATCH_DEPS_CACHE      where prefixes live (default /var/cache/lanewatch-deps)
#              LANEWATCH_DEPS_JOBS       parallel jobs (default: the CPUs this process may use)
#              LANEWATCH_DEPS_KEEP_DAYS  days an unused prefix of another key is kept (default 7)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${LANEWATCH_DEPS_CACHE:-/var/cache/lanewatch-deps}
jobs=${LANEWATCH_DEPS_JOBS:-$(nproc)}
mingw=x86_64-w64-mingw32
list_packages=""
[ "${1:-}" = --list-packages ] && { list_packages=1; shift; }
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
  nlohmann-json3:nlohmann-json3-dev cli11:libcli11-dev libsodium:libsodium-dev
)

# What the recipes run or read beyond those libraries.
host_tools=(build-essential dpkg-dev autoconf automake libtool patch pkg-config)
windows_tools=("${host_tools[@]}" cmake ninja-build g++-mingw-w64-x86-64-posix)

installed_source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || die "$1 is not installed (run scripts/install-deps.sh)"
}

# Source entries derived from the machine's own binary entries (scripts/deps/deb-src-entries.sh),
# so no mirror is named here.
enable_source_entries() {
  apt-cache showsrc tesseract 2>/dev/null | grep -q '^Package:' && return 0
  local d=/etc/apt/sources.list.d tmp f files=()
  tmp=$(mktemp)
  for f in "$d"/*.sources; do
    [ -e "$f" ] && [ "$(basename "$f")" != lanewatch-deb-src.sources ] && files+=("$f")
  done
  "$root/scripts/deps/deb-src-entries.sh" "${files[@]}" >"$tmp"
  [ -s "$tmp" ] && "${sudo_cmd[@]}" install -m 644 "$tmp" "$d/lanewatch-deb-src.sources"
  files=()
  for f in /etc/apt/sources.list "$d"/*.list; do
    [ -e "$f" ] && [ "$(basename "$f")" != lanewatch-deb-src.list ] && files+=("$f")
  done
  "$root/scripts/deps/deb-src-entries.sh" "${files[@]}" >"$tmp"
  [ -s "$tmp" ] && "${sudo_cmd[@]}" install -m 644 "$tmp" "$d/lanewatch-deb-src.list"
  rm -f "$tmp"
  "${sudo_cmd[@]}" apt-get update -qq
  apt-cache showsrc tesseract 2>/dev/null | grep -q '^Package:' ||
    die "no source entries: none of the apt sources in $d or /etc/apt/sources.list has a deb entry to copy"
}

# The versions to try, best first: the installed one, then (when the archive no longer carries
# it, or a mirror lacks its files) the other revisions of the same upstream release, newest first.
candidate_versions() {
  local pkg=$1 want=$2 avail
  avail=$(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u)
  grep -qxF "$want" <<<"$avail" && echo "$want"
  grep -F "${want%-*}-" <<<"$avail" | grep -vxF "$want" | sort -rV || true
}

# Fetches (once, into the cache) and unpacks a source package with Debian's patches applied
# into $work/<pkg>; prints the path.
unpack() {
  local pkg=$1 want=$2 ver dsc=""
  mkdir -p "$cache/src"
  # Held (shared) while the files are fetched and unpacked, so a prune never takes them away.
  exec 7>"$cache/src.lock"
  flock -s 7
  for ver in $(candidate_versions "$pkg" "$want"); do
    dsc="$cache/src/${pkg}_${ver#*:}.dsc"
    [ -e "$dsc" ] && break
    (cd "$cache/src" && apt-get source -qq --download-only "$pkg=$ver") >>"$log" 2>&1 && break
    echo "build-deps: $pkg $ver could not be fetched, trying an older revision" >>"$log"
    dsc=""
  done
  [ -n "$dsc" ] || die "no source package $pkg ${want%-*} could be fetched; see $log"
  [ "$ver" = "$want" ] || echo "build-deps: $pkg $want is not in the archive; built $ver" >>"$log"
  echo "$pkg $ver" >>"$stage/SOURCES"
  mark_source_used "$dsc"
  rm -rf "${work:?}/$pkg"
  dpkg-source -x "$dsc" "$work/$pkg" >>"$log" 2>&1 || die "unpacking $dsc failed; see $log"
  echo "$work/$pkg"
}

# The source package's files (the .dsc and those it lists) count as used now, for prune_cache.
mark_source_used() {
  local dsc=$1 name
  touch "$dsc"
  sed -n '/^Files:/,/^[^ ]/ s/^ [0-9a-f]* [0-9]* //p' "$dsc" | while read -r name; do
    [ -e "$cache/src/$name" ] && touch "$cache/src/$name"
  done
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

# The compilers and pkg-config search of a target, for autotools builds: $1 is "" for the host.
autotools_env() {
  if [ -n "$1" ]; then
    echo "--host=$1" "CC=$1-gcc-posix" "CXX=$1-g++-posix" "PKG_CONFIG_LIBDIR=$stage/lib/pkgconfig" \
      "CPPFLAGS=-I$stage/include" "LDFLAGS=-L$stage/lib"
  else
    echo "PKG_CONFIG_PATH=$stage/lib/pkgconfig"
  fi
}

# One recipe for both targets: Debian's build (autotools, -O2) without OpenMP, the training
# tools, the ScrollView viewer, libarchive and libcurl, and without the legacy engine, which the
# LSTM-only language data never runs (readings are byte for byte those of the full build).
# The patch seeds the padding noise of the recogniser's convolution the same on both targets: its
# random engine is 32 bits wide under mingw-w64, 64 on Linux, and the model's seed is wider than 32
# bits, so Windows read some counters differently (the Linux results stay as they were).
build_tesseract() {
  local host=$1 src
  src=$(unpack tesseract "${versions[tesseract]}")
  patch -s -p1 -d "$src" <"$root/scripts/deps/tesseract-5.3.0-random-seed-width.patch" >>"$log" 2>&1 ||
    die "patching tesseract failed; see $log"
  # shellcheck disable=SC2046 # autotools_env prints whole words
  { cd "$src" && ./autogen.sh && mkdir _build && cd _build &&
    ../configure --prefix="$stage" --disable-shared --enable-static \
      --disable-openmp --disable-graphics --disable-doc --disable-tessdata-prefix \
      --disable-legacy --without-curl --without-archive \
      CXXFLAGS="-O2 -ffile-prefix-map=$src=." $(autotools_env "$host") &&
    make -j"$jobs" libtesseract.la &&
    make install-libLTLIBRARIES install-pkgincludeHEADERS install-pkgconfigDATA
  } >>"$log" 2>&1 || die "tesseract failed; see $log"
  cd "$root"
  relocatable
}

# A CMake project cross-built for Windows: static, -O2, installed into the stage.
cmake_windows() {
  local name=$1 src=$2 build="$work/$1-build"
  shift 2
  { cmake -S "$src" -B "$build" -G Ninja -Wno-dev \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_FIND_ROOT_PATH="$stage" \
      -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
      -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG -ffile-prefix-map=$src=." \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG -ffile-prefix-map=$src=." "$@" &&
    if [ -n "${cmake_target:-}" ]; then
      cmake --build "$build" -j "$jobs" --target "$cmake_target"
    else
      cmake --build "$build" -j "$jobs" && cmake --install "$build"
    fi
  } >>"$log" 2>&1 || die "$name failed; see $log"
}

mingw_zlib=(-DZLIB_LIBRARY=/usr/$mingw/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$mingw/include)

build_libpng() {
  cmake_windows libpng "$(unpack libpng1.6 "${versions[libpng1.6]}")" "${mingw_zlib[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
  relocatable
}

# Debian's recipe (autotools) with PNG and zlib only. Without TIFF, the bitmap fonts Tesseract
# loads for its debug images cannot be read: NO_CONSOLE_IO keeps that (and every other message
# of the library) off the console, where it would land on the dashboard.
build_leptonica() {
  local src
  src=$(unpack leptonlib "${versions[leptonlib]}")
  # shellcheck disable=SC2046
  { cd "$src" && mkdir _build && cd _build &&
    ../configure --prefix="$stage" --disable-shared --enable-static --disable-programs \
      --without-jpeg --without-giflib --without-libtiff --without-libwebp --without-libwebpmux \
      --without-libopenjpeg CFLAGS="-O2 -DNO_CONSOLE_IO -ffile-prefix-map=$src=." $(autotools_env "$mingw") &&
    make -j"$jobs" -C src liblept.la &&
    make -C src install-libLTLIBRARIES install-pkgincludeHEADERS &&
    make install-pkgconfigDATA
  } >>"$log" 2>&1 || die "leptonica failed; see $log"
  cd "$root"
  relocatable
}

# Schannel (the Windows TLS stack and certificate store), HTTP and HTTPS only.
build_curl() {
  cmake_windows curl "$(unpack curl "${versions[curl]}")" \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON -DCURL_ZLIB=OFF \
    -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DENABLE_UNICODE=ON \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
}

# Zip and gzip/tar need zlib only; every other compressor, crypto and XML library is off.
build_libarchive() {
  local src
  src=$(unpack libarchive "${versions[libarchive]}")
  # Its one check that runs a program (does zlib need ZLIB_WINAPI? not Debian's) crashes CMake
  # 3.25 when cross-compiling without an emulator; one that always fails answers it.
  cmake_target=archive_static cmake_windows libarchive "$src" "${mingw_zlib[@]}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=/bin/false \
    -DENABLE_ZLIB=ON -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF \
    -DENABLE_LIBGCC=OFF -DENABLE_CNG=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
    -DENABLE_XATTR=OFF -DENABLE_ACL=OFF -DENABLE_ICONV=OFF -DENABLE_TEST=OFF -DPOSIX_REGEX_LIB=NONE
  install -D -m 644 "$work/libarchive-build/libarchive/libarchive_static.a" "$stage/lib/libarchive.a"
  install -m 644 "$src/libarchive/archive.h" "$src/libarchive/archive_entry.h" "$stage/include/"
}

# Debian's recipe (autotools, from the repository's sources: configure is generated), static;
# ed25519 and BLAKE2b for the release signatures are in the minimal build, which leaves out the
# rest of the library.
build_libsodium() {
  local src
  src=$(unpack libsodium "${versions[libsodium]}")
  # shellcheck disable=SC2046
  { cd "$src" && ./autogen.sh && mkdir _build && cd _build &&
    ../configure --prefix="$stage" --disable-shared --enable-static --enable-minimal \
      CFLAGS="-O2 -ffile-prefix-map=$src=." $(autotools_env "$mingw") &&
    make -j"$jobs" && make install
  } >>"$log" 2>&1 || die "libsodium failed; see $log"
  cd "$root"
  relocatable
}

build_utf8proc() {
  cmake_windows utf8proc "$(unpack utf8proc "${versions[utf8proc]}")"
  relocatable
}

build_fmt() {
  cmake_windows fmt "$(unpack fmtlib "${versions[fmtlib]}")" -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
  relocatable
}

# GoogleTest from the sources Debian's googletest package installs.
build_googletest() {
  cmake_windows googletest /usr/src/googletest -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
  echo "googletest ${versions[googletest]} (/usr/src/googletest)" >>"$stage/SOURCES"
  relocatable
}

# Header-only libraries: the distribution's headers (toml++ patched, as on the host).
install_header_libraries() {
  mkdir -p "$stage/include"
  cp -r /usr/include/nlohmann /usr/include/CLI "$stage/include/"
  echo "nlohmann-json3 $(installed_source_version nlohmann-json3-dev) (headers)" >>"$stage/SOURCES"
  echo "cli11 $(installed_source_version libcli11-dev) (headers)" >>"$stage/SOURCES"
  install_tomlplusplus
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
  [ -e "/usr/$mingw/lib/libz.a" ] || die "libz-mingw-w64-dev is not installed (run scripts/install-deps.sh)"
  echo "zlib ${versions[zlib]} (libz-mingw-w64-dev)" >>"$stage/SOURCES"
  install_header_libraries
  build_libpng
  build_leptonica
  build_utf8proc
  build_fmt
  build_googletest
  build_curl
  build_libarchive
  build_libsodium
  build_tesseract "$mingw"
}

# ---------------------------------------------------------------------------------------------
# Cache

declare -A versions
load_versions() {
  local -n list="${1}_sources" tools="${1}_tools"
  local entry
  for entry in "${list[@]}"; do
    versions[${entry%%:*}]=$(installed_source_version "${entry#*:}")
  done
  for entry in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$entry" 2>/dev/null | grep -q 'install ok installed' ||
      die "$entry is not installed (run scripts/install-deps.sh)"
  done
}

recipe_key() {
  local -n list="${1}_sources"
  local entry
  {
    for entry in "${list[@]}"; do echo "${entry%%:*} ${versions[${entry%%:*}]}"; done
    if [ "$1" = windows ]; then "$mingw-g++-posix" --version | head -1; else g++ --version | head -1; fi
    # The package list too: a prefix is reused only where the same install step made the machine,
    # so a change to it builds from empty once (and a missing package shows there).
    cat "$root/scripts/build-deps.sh" "$root"/scripts/deps/* "$root/scripts/install-deps.sh"
  } | sha256sum | cut -c1-16
}

# Prefixes of other keys that no run has used (linked) for $keep_days days go; each run marks the
# ones it links. A run reusing a prefix holds its lock shared while it checks and marks it, a
# build holds it exclusively, so neither loses the prefix to a prune running beside it. The lock
# files stay: a run waiting on one must find the same file as the next.
prune_cache() {
  local keep_days=${LANEWATCH_DEPS_KEEP_DAYS:-7} dir stamp
  for dir in "$cache"/host-* "$cache"/windows-*; do
    [ -d "$dir" ] || continue
    stamp=$dir/USED
    [ -e "$stamp" ] || stamp=$dir/COMPLETE
    [ -n "$(find "$stamp" -maxdepth 0 -mmin +$((keep_days * 1440)) 2>/dev/null)" ] || [ ! -e "$stamp" ] || continue
    (
      flock -n -x 8 || exit 0
      [ -e "$stamp" ] && [ -z "$(find "$stamp" -maxdepth 0 -mmin +$((keep_days * 1440)))" ] && exit 0
      rm -rf "$dir" && echo "== dependencies: removed $dir, unused for $keep_days days"
    ) 8>"$dir.lock"
  done
  # Downloaded source packages no build has used for as long; skipped while a build unpacks.
  if [ -d "$cache/src" ]; then
    (
      flock -n -x 7 || exit 0
      find "$cache/src" -maxdepth 1 -type f -mmin +$((keep_days * 1440)) -print -delete |
        sed 's|^|== dependencies: removed |; s|$|, unused for '"$keep_days"' days|'
    ) 7>"$cache/src.lock"
  fi
  # Scratch folders of builds that stopped half-way (a build writes its log as it goes).
  find "$cache" -mindepth 1 -maxdepth 1 -name 'work-*' -type d -mmin +$((keep_days * 1440)) -exec rm -rf {} + 2>/dev/null || true
}

if [ -n "$list_packages" ]; then
  for target in "${targets[@]}"; do
    case $target in host | windows) ;; *) die "unknown target $target (host or windows)" ;; esac
    declare -n sources="${target}_sources" tools="${target}_tools"
    for entry in "${sources[@]}"; do echo "${entry#*:}"; done
    printf '%s\n' "${tools[@]}"
    unset -n sources tools
  done | sort -u
  exit 0
fi

for target in "${targets[@]}"; do
  case $target in host | windows) ;; *) die "unknown target $target (host or windows)" ;; esac
  load_versions "$target"
  prefix="$cache/$target-$(recipe_key "$target")"
  link="$root/build/deps/$target"
  mkdir -p "$cache" 2>/dev/null || { "${sudo_cmd[@]}" mkdir -p "$cache" && "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$cache"; }
  exec 9>"$prefix.lock"
  flock -s 9
  if [ ! -e "$prefix/COMPLETE" ]; then
    flock -u 9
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
  fi
  touch "$prefix/USED"
  exec 9>&-
  mkdir -p "$(dirname "$link")"
  ln -sfn "$prefix" "$link"
done
prune_cache
