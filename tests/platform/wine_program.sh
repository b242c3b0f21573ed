#!/usr/bin/env bash
# The Windows program under wine, in a terminal (tmux), on Xvfb, in a wine prefix whose user
# folders have non-ASCII names: --preview of a snapshot with a non-ASCII name; then the dashboard
# against the demo game client and the demo summoner service named only in the configuration
# file (saved as UTF-16); the CS panel showing the counter the fake game window (a Windows program too) paints,
# read off the screen; keys; a snapshot saved in a non-ASCII working folder; and the terminal
# given back after "q". Without a console (output redirected) it stops with the terminal error.
# Runs in the Windows build (BIN_DIR holds lanewatch.exe); the demo peers come from the Linux
# build (HOST_BIN_DIR, default build/release/bin).
set -euo pipefail

: "${BIN_DIR:?BIN_DIR must name the folder with the built executables}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$SOURCE_DIR/tests/e2e/tmux_helpers.bash"
# shellcheck source=tests/e2e/wine_helpers.bash
source "$SOURCE_DIR/tests/e2e/wine_helpers.bash"
[ -f "$BIN_DIR/lanewatch.exe" ] || { echo "SKIP: not a Windows build ($BIN_DIR/lanewatch.exe)"; exit 77; }
need_wine
need_commands tmux Xvfb
[ -f "$BIN_DIR/lanewatch-fake-game-window.exe" ] || { echo "SKIP: the Windows fake game window is not built"; exit 77; }
PEER_BIN_DIR=${HOST_BIN_DIR:-$SOURCE_DIR/build/release/bin}
BIN_DIR=$PEER_BIN_DIR need_built lanewatch-demo-game lanewatch-demo-summoners
private_game_network "$@"

# Within 20 below to 30 above the demo's CS of its first minutes, so the screen value is preferred.
painted=23
# A user name outside every single Windows code page: Latin, Cyrillic and CJK.
user_name='Björn-Юрий-李'

make_work_dir lanewatch-e2e-wine
export LANG=C.UTF-8
unset DISPLAY
mkdir -p "$work/run-Björn"

echo "-- a private wine prefix with non-ASCII TEMP and APPDATA, and a private X display"
make_wine_prefix
profile="$WINEPREFIX/drive_c/users/$user_name"
mkdir -p "$profile/Temp" "$profile/AppData/Roaming/lanewatch"
win_profile="C:\\users\\$user_name"
set_value() { env -u DISPLAY wine reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1; }
set_shell_folder() {
  local key
  for key in 'User Shell Folders' 'Shell Folders'; do
    set_value "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key" "$1" "$2"
  done
}
set_value 'HKCU\Environment' TEMP "$win_profile\\Temp"
set_value 'HKCU\Environment' TMP "$win_profile\\Temp"
set_shell_folder AppData "$win_profile\\AppData\\Roaming"
# The match history's folder, LocalAppData, under the non-ASCII profile too.
mkdir -p "$profile/AppData/Local"
set_shell_folder 'Local AppData' "$win_profile\\AppData\\Local"
wineserver -w
start_xvfb
export DISPLAY=$display

start_summoners
# The service is named only here: the party table filling proves the file was found and read.
# Saved as Notepad's "Unicode" (and PowerShell 5.1's >) saves it: UTF-16LE after a byte-order
# mark, CRLF line ends.
{ printf '\xff\xfe'; printf 'url = "http://127.0.0.1:%s"\r\nregion = "euw"\r\n' "$summoner_port" | iconv -f UTF-8 -t UTF-16LE; } \
  >"$profile/AppData/Roaming/lanewatch/config.toml"

start_session wine 120 40 "$work/run-Björn" DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all \
  LANEWATCH_LOG="$work/events.log"

echo "-- --preview of a snapshot with a non-ASCII name"
snapshot='Spiel-Björn-снимок.json'
cp "$SOURCE_DIR/fuzz/corpus/live_answer/full.json" "$work/run-Björn/$snapshot"
tmx send-keys -t wine "wine '$BIN_DIR/lanewatch.exe' --preview '$snapshot'; echo PREVIEW_EXIT=\$?" Enter
wait_for_text wine "Preview: $snapshot — Press q to quit" 60
wait_for_text wine "Game Start!" 20
screen_has wine "┌ Events " || fail "the preview lacks its box"

# The key help: ? opens it, the Esc that closes it does not quit.
press wine '?' " Keys: preview "
press_away wine Escape " Keys: "
still_lacks wine "PREVIEW_EXIT=" 0.5 || fail "the Esc that closed the help quit the preview"

press wine Escape "PREVIEW_EXIT=0" 15
tmx send-keys -t wine "clear" Enter

echo "-- --check-config finds the UTF-16 file in the non-ASCII roaming folder"
wine "$BIN_DIR/lanewatch.exe" --check-config </dev/null | tr -d '\r' >"$work/check.txt" ||
  { cat "$work/check.txt" >&2; fail "--check-config: a usable file gave a failure status"; }
for text in "Configuration file: $win_profile\AppData\Roaming\lanewatch\config.toml" "exists and is used." \
  "EUW1"; do
  grep -qF -- "$text" "$work/check.txt" || { cat "$work/check.txt" >&2; fail "--check-config lacks '$text'"; }
done

echo "-- without a console: the terminal error"
tmx send-keys -t wine "wine '$BIN_DIR/lanewatch.exe' --no-update-check >'$work/out.txt' 2>'$work/err.txt'; echo NOCONSOLE_EXIT=\$?" Enter
wait_for_text wine "NOCONSOLE_EXIT=1" 60
grep -qF "Error: failed to initialize terminal" "$work/err.txt" || fail "no terminal error: $(cat "$work/err.txt")"
grep -qF "standard input and output must be a terminal" "$work/err.txt" || fail "no cause: $(cat "$work/err.txt")"
tmx send-keys -t wine "clear" Enter

echo "-- the fake game window paints $painted"
start_fake_game_window wine "$BIN_DIR/lanewatch-fake-game-window.exe" --value "$painted"

echo "-- the dashboard against the demo game client"
start_game game.log --speed 1 --loading 1 --no-game 3600
tmx send-keys -t wine "wine '$BIN_DIR/lanewatch.exe' --no-update-check --poll-interval 1; echo EXIT=\$?" Enter
expect_in_game wine 60 20
# The toolkit's colours reach the terminal (wine passes the sequences through).
tmx capture-pane -p -e -t wine | grep -qE $'\e\\[([0-9]+;)*3[1-7](;[0-9]+)*m' || fail "no coloured text on the screen"

echo "-- the summoners table from the service the configuration file names"
ranks_shown() { grep -qiE "gold|silver|platinum|diamond|bronze|master" <<<"$(screen_of wine)"; }
wait_until 30 ranks_shown ||
  { screen_of wine >&2; fail "no ranks in the summoners table: the configuration was not read"; }

echo "-- the CS panel shows the screen reading, by the worker that found the game window"
expect_screen_reading wine "$painted" 90
data="$profile/Temp/lanewatch_tessdata/eng.traineddata"
[ "$(stat -c %s "$data" 2>/dev/null)" = 4113088 ] || fail "no language data in the non-ASCII temporary folder"

echo "-- keys: a panel switch; Q and Ctrl+C do not quit"
toggle wine 2 " Events "
tmx send-keys -t wine Q
tmx send-keys -t wine C-c
still_lacks wine "EXIT=" 1 || fail "Q or Ctrl+C ended the program"

echo "-- ? shows the keys and the non-ASCII configuration path; the q that closes them does not quit"
press wine '?' " Keys: dashboard "
screen_has wine "$win_profile\AppData\Roaming\lanewatch\config.toml" ||
  { screen_of wine >&2; fail "the help does not name the configuration file"; }
press_away wine q " Keys: "
still_lacks wine "EXIT=" 1 || fail "the q that closed the help quit"

echo "-- key 4: the match panel"
press wine 4 "┌ Match " || fail "key 4 did not show the match panel"
for text in "Kills" "Dragons" "Turrets" "First"; do
  screen_has wine "$text" || { screen_of wine >&2; fail "the match panel lacks '$text'"; }
done
press_away wine 4 "┌ Match " || fail "key 4 did not hide the match panel"

echo "-- s saves a snapshot in the non-ASCII working folder"
press wine s "Saved live client data to live-client-data-"
saved=$(find "$work/run-Björn" -maxdepth 1 -name 'live-client-data-*.json' | head -n 1)
[ -n "$saved" ] || fail "no snapshot file in the working folder"
[ "$(tail -c 1 "$saved")" = "}" ] || fail "the snapshot does not end with its closing brace"

echo "-- q quits and gives the terminal back"
press wine q "EXIT=0"
expect_terminal_back wine

echo "-- a whole match ends in the history under the non-ASCII LocalAppData; --history shows it"
stop_peer "$game_pid"
history="$profile/AppData/Local/lanewatch/history.jsonl"
start_game game2.log --speed 60 --length 11 --loading 1 --ended 3 --no-game 3600
tmx send-keys -t wine "clear; wine '$BIN_DIR/lanewatch.exe' --no-update-check --poll-interval 1; echo EXIT=\$?" Enter
wait_for_text wine "Match saved to history (CS " 90
[ "$(wc -l <"$history")" = 1 ] || fail "history lines: $(cat "$history")"
grep -qF '"result":"win"' "$history" || fail "the record: $(cat "$history")"
press wine q "EXIT=0"
tmx send-keys -t wine "clear; wine '$BIN_DIR/lanewatch.exe' --history; echo HISTORY_EXIT=\$?" Enter
wait_for_text wine "Games (1), newest first" 60
screen_matches wine "Ahri +Mid +Win +11:0[0-9]" || fail "no row of the match: $(screen_of wine)"
screen_has wine "AppData\\Local\\lanewatch\\history.jsonl — 1 game" || fail "status: $(status_line wine)"
press wine Escape "HISTORY_EXIT=0"
wine "$BIN_DIR/lanewatch.exe" --history --csv >"$work/games.csv" 2>/dev/null
python3 - "$work/games.csv" <<'PY' || fail "CSV: $(cat "$work/games.csv")"
import csv, sys
data = open(sys.argv[1], "rb").read()
assert data.count(b"\r\n") == 2 and b"\r\r" not in data, data  # RFC 4180 line ends, nothing added
rows = list(csv.DictReader(data.decode("utf-8").splitlines()))
assert len(rows) == 1 and rows[0]["Champion"] == "Ahri" and rows[0]["Result"] == "win", rows
PY
echo "PASS"
