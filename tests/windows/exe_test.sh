#!/usr/bin/env bash
# lanewatch.exe under wine: version, usage errors, the configuration file in the roaming
# folder, and --update of a copy that winget or scoop installed. Uses $WINEPREFIX when set (the test run's private prefix), else makes its own.
set -u
exe=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/../e2e/tmux_helpers.bash"
# shellcheck source=tests/e2e/wine_helpers.bash
source "$here/../e2e/wine_helpers.bash"
make_work_dir lanewatch-exe-test
if [ -n "${WINEPREFIX:-}" ]; then
  export WINEDEBUG=-all
else
  make_wine_prefix
fi
failures=0
passes=0

# expect NAME STATUS STREAM TEXT -- ARGS...: TEXT must be a whole line of STREAM.
expect() {
  local name=$1 want=$2 stream=$3 text=$4
  shift 5
  wine "$exe" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  tr -d '\r' <"$work/$stream" >"$work/text"
  if [ "$got" -ne "$want" ] || ! grep -qxF -- "$text" "$work/text"; then
    echo "FAIL $name: status $got (want $want), $stream:"; sed 's/^/    /' "$work/text"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

expect version 0 out "lanewatch 1.3.3" -- --version
expect unknown-option 2 err "The following argument was not expected: --nope" -- --nope
expect negative-interval 2 err "Run with --help for more information." -- --poll-interval -5
expect positional 2 err "Run with --help for more information." -- stray
expect bad-region 1 err "Error: Unknown region: EUN" -- --region EUN

# The roaming folder as the program sees it (%APPDATA%), on the Unix side.
appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
roaming=$(winepath -u "$appdata" 2>/dev/null)
if [ -z "$roaming" ] || [ ! -d "$roaming" ]; then
  echo "FAIL roaming: no folder for '$appdata'"; failures=$((failures + 1))
else
  mkdir -p "$roaming/lanewatch"
  printf 'region = "filebad"\n' >"$roaming/lanewatch/config.toml"
  expect file-region 1 err "Error: Unknown region: filebad" --
  LANEWATCH_REGION=envbad expect env-beats-file 1 err "Error: Unknown region: envbad" --
  rm -r "$roaming/lanewatch"
fi

# Copies that winget and scoop installed are left to them: --update names their command and
# asks nothing of the server (one that refuses connections would fail the run).
unix_of() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
local_appdata=$(unix_of LOCALAPPDATA)
profile=$(unix_of USERPROFILE)
if [ -z "$local_appdata" ] || [ -z "$profile" ] || [ ! -d "$profile" ]; then
  echo "FAIL package managers: no LOCALAPPDATA or USERPROFILE folder"; failures=$((failures + 1))
else
  for place in "winget|$local_appdata/Microsoft/WinGet/Packages/Quillon.Lanewatch_Microsoft.Winget.Source_8wekyb3d8bbwe|installed with winget: run winget upgrade lanewatch" \
    "scoop|$profile/scoop/apps/lanewatch/current|installed with scoop: run scoop update lanewatch"; do
    IFS='|' read -r name folder advice <<<"$place"
    mkdir -p "$folder"
    cp "$exe" "$folder/lanewatch.exe"
    before=$(sha256sum <"$folder/lanewatch.exe")
    exe="$folder/lanewatch.exe" LANEWATCH_UPDATE_HOST=http://127.0.0.1:1 expect "$name-update" 0 out "$advice" -- --update
    if [ "$(sha256sum <"$folder/lanewatch.exe")" != "$before" ] || [ "$(ls "$folder")" != lanewatch.exe ]; then
      echo "FAIL $name-update: the folder changed: $(ls "$folder")"; failures=$((failures + 1))
    fi
    rm -rf "$folder"
  done
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
