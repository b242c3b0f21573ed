#!/usr/bin/env bash
# The Windows program under wine in tmux, against the demo game client: with NO_COLOR set, a
# dashboard frame holds no colour at all and the sides read from their marks; with --theme
# colorblind the same screen has the palette's colours, as the pane's 256-colour terminal takes
# them. Needs the Windows build (LANEWATCH_WINDOWS_EXE, else build/windows/bin/lanewatch.exe) and
# the Linux build's demo peers.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"
# shellcheck source=tests/e2e/wine_helpers.bash
source "$here/wine_helpers.bash"

: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
exe=${LANEWATCH_WINDOWS_EXE:-$SOURCE_DIR/build/windows/bin/lanewatch.exe}
[ -f "$exe" ] || { echo "SKIP: no Windows build at $exe"; exit 77; }
need_commands tmux
need_built lanewatch-demo-game lanewatch-demo-summoners
need_wine
private_game_network "$@"

make_work_dir lanewatch-colour-wine
mkdir -p "$work/run"
make_wine_prefix
start_summoners
start_game game.log --speed 10 --length 30 --loading 1 --ended 60 --no-game 3600

# The parameters of every SGR sequence on the pane's screen as tmux redraws it, one per line.
sgr_of() { tmx capture-pane -e -p -t "$1" | grep -oE $'\e\\[[0-9;:]*m' | sed -E $'s/^\e\\[//; s/m$//' || true; }
# Whether one of those sets a colour (foreground, background, 256-colour or 24-bit).
colour_in() { tr ';' '\n' | grep -qxE '3[0-8]|4[0-8]|9[0-7]|10[0-7]|38:.*|48:.*'; }

run_exe() {
  local pane=$1
  shift
  tmx send-keys -t "$pane" "wine '$exe' --url http://127.0.0.1:$summoner_port --no-update-check --poll-interval 1 $*; echo EXIT=\$?" Enter
}

echo "-- NO_COLOR: the dashboard without colour, the sides in text"
start_session plain 120 40 "$work/run" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all NO_COLOR=1
run_exe plain
expect_in_game plain 90 10
wait_for_pattern plain '\[[0-9]+:[0-9]{2}\] [+-][^ ]+ killed [+-]' 90
screen_has plain "⠉⠒ you" || { screen_of plain >&2; fail "the chart's legend"; }
sgr=$(sgr_of plain)
[ -n "$sgr" ] || fail "no SGR at all on the screen: tmux drew no bold either"
if colour_in <<<"$sgr"; then
  echo "$sgr" | sort | uniq -c >&2
  fail "colour on the screen with NO_COLOR"
fi
tmx send-keys -t plain q
wait_for_text plain "EXIT=0" 20

echo "-- --theme colorblind: the palette's colours, nearest of 256"
start_session blind 120 40 "$work/run" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all
run_exe blind --theme colorblind
expect_in_game blind 90 10
sgr=$(sgr_of blind)
colour_in <<<"$sgr" || fail "no colour with --theme colorblind"
# The player's sky blue (74) and the other side's orange (178), as 256-colour indexes.
grep -qE '(^|;)38;5;74(;|$)' <<<"$sgr" || { echo "$sgr" | sort -u >&2; fail "no sky blue (38;5;74)"; }
tmx send-keys -t blind q
wait_for_text blind "EXIT=0" 20
echo "PASS"
