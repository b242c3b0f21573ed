#!/usr/bin/env bash
# Brings every Debian package the build, tests, tools and benchmarks need onto a Debian 12 machine.
# Idempotent and quiet: packages already present are left alone. With --list it prints the
# packages and installs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  dpkg-dev autoconf automake libtool patch
  libcurl4-openssl-dev libssl-dev openssl
  nlohmann-json3-dev libtomlplusplus-dev libcli11-dev libfmt-dev libutf8proc-dev
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng
  libarchive-dev libcpp-httplib-dev libpng-dev googletest
  libsodium-dev minisign
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxrandr-dev xvfb x11-utils
  tmux iproute2 python3 python3-yaml yamllint osslsigncode
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 zip unzip
)

if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
