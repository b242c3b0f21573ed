#!/usr/bin/env bash
# The dependency scripts on a machine that has only what a user starts with:
#  - every Debian package scripts/build-deps.sh reads a version or files from, or runs a tool of,
#    is one scripts/install-deps.sh installs;
#  - the source entries derived from the machine's apt sources are right for deb822 (.sources)
#    and one-line (.list) files, with mawk, Debian's default awk (no GNU extensions).
set -u
src=${1:?the source tree}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
check() {
  if [ "$2" = ok ]; then passes=$((passes + 1)); else echo "FAIL $1"; failures=$((failures + 1)); fi
}

# --- packages
"$src/scripts/install-deps.sh" --list | sort -u >"$work/installed" || check install-deps-list fail
"$src/scripts/build-deps.sh" --list-packages host windows >"$work/needed" || check build-deps-list fail
[ -s "$work/needed" ] || check build-deps-list-empty fail
missing=$(comm -23 "$work/needed" "$work/installed")
if [ -n "$missing" ]; then
  check "packages: build-deps.sh needs what install-deps.sh does not install: $(echo $missing)" fail
else
  check packages ok
fi

# --- source entries
mkdir -p "$work/bin"
if command -v mawk >/dev/null; then
  ln -s "$(command -v mawk)" "$work/bin/awk"
else
  echo "note: mawk is not installed; the awk on PATH is used"
fi

# entries NAME FILE-SUFFIX INPUT EXPECTED
entries() {
  local name=$1 input="$work/$1.$2" got
  printf '%s' "$3" >"$input"
  got=$(PATH="$work/bin:$PATH" "$src/scripts/deps/deb-src-entries.sh" "$input"; echo x)
  got=${got%x}
  if [ "$got" = "$4" ]; then
    check "$name" ok
  else
    check "$name" fail
    printf '    input:\n%s\n    want:\n%s    got:\n%s' "$3" "$4" "$got" | sed 's/^/    /'
  fi
}

nl=$'\n'
debian12="Types: deb
# a comment
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"
entries debian12-default sources "$debian12" "Types: deb-src
# a comment
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

"
entries both-types sources "Types: deb deb-src${nl}URIs: http://m/d${nl}Suites: s${nl}" \
  "Types: deb-src${nl}URIs: http://m/d${nl}Suites: s${nl}${nl}"
entries source-only sources "Types: deb-src${nl}URIs: http://m/d${nl}Suites: s${nl}" ""
entries other-types-first sources "Types: deb-src deb${nl}URIs: http://m/d${nl}" \
  "Types: deb-src${nl}URIs: http://m/d${nl}${nl}"
entries mixed sources "# only comments here${nl}${nl}${nl}Types: deb-src${nl}URIs: http://a/d${nl}${nl}Types: deb${nl}URIs: http://b/d${nl}" \
  "Types: deb-src${nl}URIs: http://b/d${nl}${nl}"
entries lower-case-field sources "types: deb${nl}URIs: http://m/d${nl}" "Types: deb-src${nl}URIs: http://m/d${nl}${nl}"
entries types-last-no-newline sources "URIs: http://m/d${nl}Suites: s${nl}Types: deb" \
  "URIs: http://m/d${nl}Suites: s${nl}Types: deb-src${nl}${nl}"
entries comment-is-not-the-field sources "# Types: deb${nl}Types: deb-src${nl}URIs: http://m/d${nl}" ""
entries word-not-prefix sources "Types: debian${nl}URIs: http://m/d${nl}" ""
entries one-line list "deb http://m/debian bookworm main${nl}" "deb-src http://m/debian bookworm main${nl}"
entries one-line-options list "deb [arch=amd64 signed-by=/k.gpg] http://m/d bookworm main contrib${nl}" \
  "deb-src [arch=amd64 signed-by=/k.gpg] http://m/d bookworm main contrib${nl}"
entries one-line-skipped list "# deb http://m/d bookworm main${nl}deb-src http://m/d bookworm main${nl}${nl}" ""
entries one-line-indented list "  deb	http://m/d bookworm main${nl}deb http://n/d bookworm main" \
  "deb-src http://m/d bookworm main${nl}deb-src http://n/d bookworm main${nl}"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
