#!/usr/bin/env bash
# Checks the README.txt of the release packages in dist/ (scripts/package.sh): the player's text,
# with CRLF line endings in the Windows zip (Notepad) and LF in the Linux tar.gz, and nothing of
# the developers' set-up in either.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dist=${1:-$root/dist}
version=$(sed -n 's/^project(lanewatch VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

unzip -q -d "$work/windows" "$dist/lanewatch-$version-windows-x86_64.zip" README.txt || fail "no README.txt in the zip"
mkdir -p "$work/linux"
tar -xzf "$dist/lanewatch-$version-linux-x86_64.tar.gz" -C "$work/linux" README.txt || fail "no README.txt in the tar.gz"

check() {  # file, line ending (crlf or lf), texts that must be in it...
  local file=$1 ending=$2
  shift 2
  [ -s "$file" ] || { fail "$file is empty"; return; }
  local lines crlf
  lines=$(tr -cd '\n' <"$file" | wc -c)
  crlf=$(grep -c $'\r$' "$file")
  if [ "$ending" = crlf ]; then
    [ "$lines" -eq "$crlf" ] || fail "$file: $crlf of $lines lines end in CRLF"
    [ "$(tr -cd '\r' <"$file" | wc -c)" -eq "$lines" ] || fail "$file: a CR that ends no line"
  else
    [ "$crlf" -eq 0 ] || fail "$file: $crlf lines end in CRLF"
  fi
  head -n 1 "$file" | tr -d '\r' | grep -qx "lanewatch $version" || fail "$file: first line $(head -n 1 "$file")"
  # The developers' set-up and Markdown have no place in the player's text.
  local word
  for word in apt-get Debian mingw wine ./scripts cmake '|---' '| ' '```' '@windows' '@linux' '@#' '@VERSION@'; do
    grep -qiF -- "$word" "$file" && fail "$file holds '$word': $(grep -iF -- "$word" "$file" | head -n 1)"
  done
  for word; do
    grep -qF -- "$word" "$file" || fail "$file lacks '$word'"
  done
  local long
  long=$(tr -d '\r' <"$file" | awk 'length > 78' | head -n 1)
  [ -z "$long" ] || fail "$file: a line longer than 78 columns: $long"
}

check "$work/windows/README.txt" crlf "lanewatch.exe --region euw" "Windows 10 or 11" "borderless or" \
  "%APPDATA%\\lanewatch\\config.toml" "%LOCALAPPDATA%\\lanewatch" "%TEMP%\\lanewatch_tessdata" "--check-config" \
  "(OCR)" "(API)" "port 2999" "Run anyway" "lanewatch.exe --update" "  ?  F1" "LANEWATCH_REGION"
check "$work/linux/README.txt" lf "./lanewatch --region euw" "~/.config/lanewatch/config.toml" "--check-config" \
  "(OCR)" "(API)" "port 2999" "./lanewatch --update"
grep -qF '%APPDATA%' "$work/linux/README.txt" && fail "the Linux README names Windows folders"
grep -qF 'Run anyway' "$work/linux/README.txt" && fail "the Linux README has the Windows download warning"

[ "$failures" -eq 0 ] && echo "PASS: README.txt of both packages"
[ "$failures" -eq 0 ]
