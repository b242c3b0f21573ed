#!/usr/bin/env bash
# The Windows program under wine, in a terminal (tmux), on Xvfb, in a wine prefix whose user
# folders have non-ASCII names: --preview of a snapshot with a non-ASCII name; then the dashboard
# against the demo game client and the demo summoner service named only in the configuration
# file; the CS panel showing the counter the fake game window (a Windows program too) paints,
# read off the screen; keys; a snapshot saved in a non-ASCII working folder; and the terminal
# given back after "q". Without a console (output redirected) it stops with the terminal error.
# Runs in the Windows build (BIN_DIR holds lanewatch.exe); the demo peers come from the Linux
# build (HOST_BIN_DIR, default build/release/bin).
set -euo pipefail

: "${BIN_DIR:?BIN_DIR must name the folder with the built executables}"
: "${SOURCE_DIR:?SOURCE_DIR must name the source tree}"
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$SOURCE_DIR/tests/e2e/tmux_helpers.bash"
host_bin=${HOST_BIN_DIR:-$SOURCE_DIR/build/release/bin}
[ -f "$BIN_DIR/lanewatch.exe" ] || { echo "SKIP: not a Windows build ($BIN_DIR/lanewatch.exe)"; exit 77; }
for tool in wine wineboot wineserver tmux Xvfb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -f "$BIN_DIR/lanewatch-fake-game-window.exe" ] || { echo "SKIP: the Windows fake game window is not built"; exit 77; }
for exe in lanewatch-demo-game lanewatch-demo-summoners; do
  [ -x "$host_bin/$exe" ] || { echo "SKIP: $host_bin/$exe is not built (the Linux release build)"; exit 77; }
done
private_network "$@"
if port_in_use 2999; then fail "port 2999 on 127.0.0.1 is taken; stop whatever listens there"; fi

# Within 20 below to 30 above the demo's CS of its first minutes, so the screen value is preferred.
painted=23
# A user name outside every single Windows code page: Latin, Cyrillic and CJK.
user_name='Björn-Юрий-李'

work=$(mktemp -d "${TMPDIR:-/tmp}/lanewatch-e2e-wine.XXXXXX")
TMUX_SOCKET="lanewatch-e2e-wine-$$"
pids=()
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=C.UTF-8
unset DISPLAY
cleanup() {
  tmx kill-server 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true  # this run's private prefix only
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/run-Björn"

echo "-- a private wine prefix with non-ASCII TEMP and APPDATA, and a private X display"
# The prefix is set up before there is a display: with one, its start-up leaves the desktop
# process running and waiting for the prefix to settle would never end.
env -u DISPLAY wineboot -i >/dev/null 2>&1
wineserver -w
profile="$WINEPREFIX/drive_c/users/$user_name"
mkdir -p "$profile/Temp" "$profile/AppData/Roaming/lanewatch"
win_profile="C:\\users\\$user_name"
env -u DISPLAY wine reg add 'HKCU\Environment' /v TEMP /d "$win_profile\\Temp" /f >/dev/null 2>&1
env -u DISPLAY wine reg add 'HKCU\Environment' /v TMP /d "$win_profile\\Temp" /f >/dev/null 2>&1
for key in 'User Shell Folders' 'Shell Folders'; do
  env -u DISPLAY wine reg add "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key" /v AppData \
    /d "$win_profile\\AppData\\Roaming" /f >/dev/null 2>&1
done
# The match history's folder, LocalAppData, under the non-ASCII profile too.
mkdir -p "$profile/AppData/Local"
for key in 'User Shell Folders' 'Shell Folders'; do
  env -u DISPLAY wine reg add "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key" /v 'Local AppData' \
    /d "$win_profile\\AppData\\Local" /f >/dev/null 2>&1
done
wineserver -w

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 "$work/display")"

summoner_port=$(free_port) || fail "no free port for the summoner service"
"$host_bin/lanewatch-demo-summoners" --port "$summoner_port" >"$work/summoners.log" 2>&1 &
pids+=($!)
wait_for_port "$summoner_port" || { cat "$work/summoners.log" >&2; exit 1; }
# The service is named only here: the party table filling proves the file was found and read.
printf 'url = "http://127.0.0.1:%s"\nregion = "euw"\n' "$summoner_port" >"$profile/AppData/Roaming/lanewatch/config.toml"

tmx new-session -d -s wine -x 120 -y 40 -c "$work/run-Björn" \
  env -i PATH="$PATH" HOME="$work" TERM=screen-256color LANG=C.UTF-8 DISPLAY="$DISPLAY" WINEPREFIX="$WINEPREFIX" \
  WINEDEBUG=-all LANEWATCH_LOG="$work/events.log" PS1='$ ' bash --norc --noprofile
tmx set-option -t wine status off >/dev/null

echo "-- --preview of a snapshot with a non-ASCII name"
snapshot='Spiel-Björn-снимок.json'
cp "$SOURCE_DIR/fuzz/corpus/live_answer/full.json" "$work/run-Björn/$snapshot"
tmx send-keys -t wine "wine '$BIN_DIR/lanewatch.exe' --preview '$snapshot'; echo PREVIEW_EXIT=\$?" Enter
wait_for_text wine "Preview: $snapshot — Press q to quit" 60
wait_for_text wine "Game Start!" 20
screen_of wine | grep -qF "┌ Events " || fail "the preview lacks its box"

# The key help: ? opens it, the Esc that closes it does not quit.
tmx send-keys -t wine '?'
wait_for_text wine " Keys: preview " 20
tmx send-keys -t wine Escape
wait_for_no_text wine " Keys: " 20
sleep 0.5
screen_of wine | grep -qF "PREVIEW_EXIT=" && fail "the Esc that closed the help quit the preview"

tmx send-keys -t wine Escape
wait_for_text wine "PREVIEW_EXIT=0" 15
tmx send-keys -t wine "clear" Enter

echo "-- --check-config finds the file in the non-ASCII roaming folder"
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
wine "$BIN_DIR/lanewatch-fake-game-window.exe" --value "$painted" >"$work/window.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do
  grep -q ready "$work/window.log" && break
  sleep 0.1
done
grep -q ready "$work/window.log" || { cat "$work/window.log" >&2; fail "the fake game window did not come up"; }

echo "-- the dashboard against the demo game client"
"$host_bin/lanewatch-demo-game" --port 2999 --speed 1 --loading 1 --no-game 3600 >"$work/game.log" 2>&1 &
pids+=($!)
game_pid=$!
wait_for_port 2999 || { cat "$work/game.log" >&2; exit 1; }
tmx send-keys -t wine "wine '$BIN_DIR/lanewatch.exe' --no-update-check --poll-interval 1; echo EXIT=\$?" Enter
wait_for_text wine "In game — " 60
wait_for_text wine "Game Start!" 20
for title in " Events " " CS/min " " Summoners "; do
  screen_of wine | grep -qF "$title" || fail "the in-game screen lacks the box '$title'"
done
wait_for_change 20 "$(status_line wine)" status_line wine || fail "the game clock did not advance"
clock2=$(status_line wine)
echo "$clock2" | grep -qE "In game — [0-9]+:[0-5][0-9]" || fail "clock format: $clock2"
# The toolkit's colours reach the terminal (wine passes the sequences through).
tmx capture-pane -p -e -t wine | grep -qE $'\e\\[([0-9]+;)*3[1-7](;[0-9]+)*m' || fail "no coloured text on the screen"

echo "-- the summoners table from the service the configuration file names"
waited=0
until screen_of wine | grep -qiE "gold|silver|platinum|diamond|bronze|master"; do
  sleep 0.2
  waited=$((waited + 1))
  ((waited <= 30 * 5)) || { screen_of wine >&2; fail "no ranks in the summoners table: the configuration was not read"; }
done

echo "-- the CS panel shows the screen reading"
waited=0
until screen_of wine | grep -qE "CS: $painted +\(OCR\)"; do
  sleep 0.2
  waited=$((waited + 1))
  if ((waited > 90 * 5)); then
    echo "FAIL: no '$painted (OCR)' after 90 s; screen was:" >&2
    screen_of wine >&2
    cat "$work/events.log" >&2 2>/dev/null || true
    exit 1
  fi
done
grep -F "ocr: capturing from monitor" "$work/events.log" | grep -qF "(League window)" ||
  fail "the game window was not found: $(cat "$work/events.log")"
data="$profile/Temp/lanewatch_tessdata/eng.traineddata"
[ "$(stat -c %s "$data" 2>/dev/null)" = 4113088 ] || fail "no language data in the non-ASCII temporary folder"

echo "-- keys: a panel switch; Q and Ctrl+C do not quit"
tmx send-keys -t wine 2
wait_for_no_text wine " Events " 20 || fail "key 2 did not hide the events"
tmx send-keys -t wine 2
wait_for_text wine " Events " 20 || fail "key 2 did not bring the events back"
tmx send-keys -t wine Q
tmx send-keys -t wine C-c
sleep 1
screen_of wine | grep -qF "EXIT=" && fail "Q or Ctrl+C ended the program"

echo "-- ? shows the keys and the non-ASCII configuration path; the q that closes them does not quit"
tmx send-keys -t wine '?'
wait_for_text wine " Keys: dashboard " 20
screen_of wine | grep -qF "Settings: $win_profile\AppData\Roaming\lanewatch\config.toml" ||
  { screen_of wine >&2; fail "the help does not name the configuration file"; }
tmx send-keys -t wine q
wait_for_no_text wine " Keys: " 20
sleep 1
screen_of wine | grep -qF "EXIT=" && fail "the q that closed the help quit"

echo "-- key 4: the match panel"
tmx send-keys -t wine 4
wait_for_text wine "┌ Match " 20 || fail "key 4 did not show the match panel"
for text in "Kills" "Dragons" "Turrets" "First"; do
  screen_of wine | grep -qF "$text" || { screen_of wine >&2; fail "the match panel lacks '$text'"; }
done
tmx send-keys -t wine 4
wait_for_no_text wine "┌ Match " 20 || fail "key 4 did not hide the match panel"

echo "-- s saves a snapshot in the non-ASCII working folder"
tmx send-keys -t wine s
wait_for_text wine "Saved live client data to live-client-data-" 20
saved=$(find "$work/run-Björn" -maxdepth 1 -name 'live-client-data-*.json' | head -n 1)
[ -n "$saved" ] || fail "no snapshot file in the working folder"
[ "$(tail -c 1 "$saved")" = "}" ] || fail "the snapshot does not end with its closing brace"

echo "-- q quits and gives the terminal back"
tmx send-keys -t wine q
wait_for_text wine "EXIT=0" 20
[ "$(tmx display-message -p -t wine '#{alternate_on}')" = "0" ] || fail "still on the alternate screen"
[ "$(tmx display-message -p -t wine '#{cursor_flag}')" = "1" ] || fail "cursor still hidden"

echo "-- a whole match ends in the history under the non-ASCII LocalAppData; --history shows it"
kill "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
history="$profile/AppData/Local/lanewatch/history.jsonl"
"$host_bin/lanewatch-demo-game" --port 2999 --speed 60 --length 11 --loading 1 --ended 3 --no-game 3600 \
  >"$work/game2.log" 2>&1 &
pids+=($!)
wait_for_port 2999 || { cat "$work/game2.log" >&2; exit 1; }
tmx send-keys -t wine "clear; wine '$BIN_DIR/lanewatch.exe' --no-update-check --poll-interval 1; echo EXIT=\$?" Enter
wait_for_text wine "Match saved to history (CS " 90
[ "$(wc -l <"$history")" = 1 ] || fail "history lines: $(cat "$history")"
grep -qF '"result":"win"' "$history" || fail "the record: $(cat "$history")"
tmx send-keys -t wine q
wait_for_text wine "EXIT=0" 20
tmx send-keys -t wine "clear; wine '$BIN_DIR/lanewatch.exe' --history; echo HISTORY_EXIT=\$?" Enter
wait_for_text wine "Games (1), newest first" 60
screen_of wine | grep -qE "Ahri +Mid +Win +11:0[0-9]" || fail "no row of the match: $(screen_of wine)"
screen_of wine | grep -qF "AppData\\Local\\lanewatch\\history.jsonl — 1 game" || fail "status: $(status_line wine)"
tmx send-keys -t wine Escape
wait_for_text wine "HISTORY_EXIT=0" 20
wine "$BIN_DIR/lanewatch.exe" --history --csv >"$work/games.csv" 2>/dev/null
python3 - "$work/games.csv" <<'PY' || fail "CSV: $(cat "$work/games.csv")"
import csv, sys
data = open(sys.argv[1], "rb").read()
assert data.count(b"\r\n") == 2 and b"\r\r" not in data, data  # RFC 4180 line ends, nothing added
rows = list(csv.DictReader(data.decode("utf-8").splitlines()))
assert len(rows) == 1 and rows[0]["Champion"] == "Ahri" and rows[0]["Result"] == "Win", rows
PY
echo "PASS"
