#!/usr/bin/env bash
# Runs the real binary: help, version, usage errors, settings precedence and dispatch order.
# Precedence is observed through the region error, which names the value that won.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
unset LANEWATCH_URL LANEWATCH_REGION LANEWATCH_POLL_INTERVAL LANEWATCH_UPDATE_HOST LANEWATCH_LOG
failures=0
passes=0

# expect NAME STATUS STREAM PATTERN -- ARGS...
expect() {
  local name=$1 want=$2 stream=$3 pattern=$4
  shift 5
  "$bin" "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  local text
  text=$(cat "$work/$stream")
  if [ "$got" -ne "$want" ] || ! grep -qF -- "$pattern" <<<"$text"; then
    echo "FAIL $name: status $got (want $want), $stream:"; sed 's/^/    /' "$work/$stream"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

expect version 0 out "lanewatch 1.3.3" -- --version
expect version-short 0 out "lanewatch 1.3.3" -- -V
expect help 0 out "Download and install the latest release, then exit" -- --help
expect help-short 0 out "Skip the startup check for a newer release" -- -h
expect help-value-names 0 out "POLL_INTERVAL" -- --help
expect help-regions 0 out "EUW1 or EUW" -- --help
expect version-notice 0 out "registered trademarks of Riot Games, Inc." -- --version
expect unknown-option 2 err "--nope" -- --nope
expect missing-value 2 err "--region" -- --region
expect negative-interval 2 err "-5" -- --poll-interval -5
expect fraction-interval 2 err "1.5" -- --poll-interval=1.5
LANEWATCH_POLL_INTERVAL=' 5' expect env-interval 2 err "5" --
expect positional 2 err "stray" -- stray
expect csv-needs-history 2 err "--csv requires --history" -- --csv
# The history mode runs before the settings: a bad region does not stop it.
XDG_DATA_HOME=$work/data expect history-empty 0 out "$work/data/lanewatch/history.jsonl" -- --history --region EUN

expect bad-region 1 err "Error: Unknown region: EUN" -- --region EUN
expect untrimmed-region 1 err "Error: Unknown region:  na1" -- --region " na1"
# The report names the source file relative to the source tree, never the build machine's path.
"$bin" --region EUN >/dev/null 2>"$work/err" </dev/null
if ! grep -qE '^  at src/config/region\.cpp:[0-9]+$' "$work/err"; then
  echo "FAIL relative-location:"; sed 's/^/    /' "$work/err"; failures=$((failures + 1))
else
  passes=$((passes + 1))
fi
LANEWATCH_REGION=envbad expect env-region 1 err "Unknown region: envbad" --
LANEWATCH_REGION=envbad expect env-region-named 1 err "caused by: set by the environment variable LANEWATCH_REGION" --
LANEWATCH_REGION=envbad expect cli-beats-env 1 err "Unknown region: clibad" -- --region clibad

mkdir -p "$XDG_CONFIG_HOME/lanewatch"
printf 'region = "filebad"\n' >"$XDG_CONFIG_HOME/lanewatch/config.toml"
expect file-region 1 err "Unknown region: filebad" --
LANEWATCH_REGION=envbad expect env-beats-file 1 err "Unknown region: envbad" --
printf 'region = "filebad"\npoll_interval = "10"\n' >"$XDG_CONFIG_HOME/lanewatch/config.toml"
expect wrong-type-ignores-file 1 err "failed to initialize terminal" --

printf 'region = "jp\xff"\n' >"$XDG_CONFIG_HOME/lanewatch/config.toml"
expect invalid-utf8 1 err "Error: the text is not UTF-8 (line 1): save the file as UTF-8" --
rm "$XDG_CONFIG_HOME/lanewatch/config.toml"
mkdir "$XDG_CONFIG_HOME/lanewatch/config.toml"
expect directory 1 err "Error: Is a directory" --
rmdir "$XDG_CONFIG_HOME/lanewatch/config.toml"

# --update and --preview never read the configuration; --update wins over --preview.
printf 'region = "filebad"\n' >"$XDG_CONFIG_HOME/lanewatch/config.toml"
expect preview-skips-settings 1 err "Error: Failed to read $work/none.json" -- --preview "$work/none.json"
"$bin" --update --preview "$work/none.json" >"$work/out" 2>"$work/err" </dev/null
status=$?
if [ "$status" -ne 1 ] || grep -q "Failed to read" "$work/err" || [ "$(head -c1 "$work/err" | od -An -tx1 | tr -d ' ')" != 0a ]; then
  echo "FAIL update-first: status $status"; sed 's/^/    /' "$work/err"; failures=$((failures + 1))
else
  passes=$((passes + 1))
fi

# --check-config reports without starting anything: used or absent 0, ignored or unreadable 1.
rm -rf "$XDG_CONFIG_HOME/lanewatch/config.toml"
expect check-absent 0 out "does not exist: the defaults apply." -- --check-config
printf 'regoin = "euw"\n' >"$XDG_CONFIG_HOME/lanewatch/config.toml"
expect check-typo 0 out "regoin (line 1): did you mean region?" -- --check-config
printf 'region = euw\n' >"$XDG_CONFIG_HOME/lanewatch/config.toml"
expect check-syntax 1 out "line 1, column 10: " -- --check-config
printf 'region = "euw"\n' >"$XDG_CONFIG_HOME/lanewatch/config.toml"
LANEWATCH_REGION=kr expect check-env 0 out "environment variable LANEWATCH_REGION" -- --check-config
rm "$XDG_CONFIG_HOME/lanewatch/config.toml"
mkdir "$XDG_CONFIG_HOME/lanewatch/config.toml"
expect check-unreadable 1 out "exists but cannot be read: Is a directory" -- --check-config
rmdir "$XDG_CONFIG_HOME/lanewatch/config.toml"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
