#!/usr/bin/env bash
# The match history end to end: a whole demo match ends in one line of history.jsonl with the
# record's fields, a match quit after 5 game minutes in a second one (unfinished), and
# `lanewatch --history` shows them: full screen in tmux (with the figures by group on "b"), as
# text into a pipe, and as CSV that Python's csv module reads back; --by gives the figures. Then matches joined late (at 12:00 and 25:00) keep no false
# zeros and are marked, and one match recorded three times (quit, started again, and a second
# lanewatch beside it) counts once.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux python3
need_built lanewatch lanewatch-demo-game lanewatch-demo-summoners
private_game_network "$@"

make_work_dir lanewatch-e2e-history
mkdir -p "$work/run"
history="$work/home/.local/share/lanewatch/history.jsonl"
start_summoners
start_session hist 120 40 "$work/run"
lines_in() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
# lanewatch --history with the options given, as text into a pipe.
history_text() { env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 "$BIN_DIR/lanewatch" --history "$@"; }
# The dashboard on a cleared pane, so the "EXIT=" it prints when it ends is the only one there.
fresh_dashboard() {
  tmx send-keys -t "$1" clear Enter
  run_dashboard "$@"
}

echo "-- a whole match ends in one record"
run_dashboard hist --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1
wait_for_text hist "Waiting for game to start..." 20
# 12 minutes of game time at 30x: about 24 s, then 4 s of the finished match, then no game.
start_game game1.log --speed 30 --length 12 --loading 1 --ended 4 --no-game 3600
wait_for_text hist "In game — " 20
wait_for_text hist "Match saved to history (CS " 90
# The first match of its kind: against the lane's maximum, with no usual yet.
screen_matches hist "Match saved to history \(CS [0-9]+, [0-9.]+/min\) — CS@10 [0-9]+/107( |$)" ||
  fail "the saved text: $(status_line hist)"
[ "$(lines_in "$history")" = 1 ] || fail "history after one match: $(lines_in "$history") lines"
python3 - "$history" <<'PY' || fail "the record's fields"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[-1] == "" and len(lines) == 2, lines
r = json.loads(lines[0])
assert r["format"] == 1, r
assert r["result"] == "win", r["result"]
assert r["game_mode"] == "CLASSIC" and r["map"] == 11, r
assert r["player"] == "Lanewatcher#EUW" and r["champion"] == "Ahri" and r["role"] == "MIDDLE", r
assert r["opponent_champion"] == "Syndra" and r["opponent_cs_per_min"] > 0, r
assert 715 <= r["length_s"] <= 725, r["length_s"]
assert r["cs_source"] in ("screen", "api"), r
assert r["cs"] > 0 and "cs_10" in r and "cs_20" not in r, r
assert abs(r["cs_per_min"] - r["cs"] / (r["length_s"] / 60)) < 0.06, r
assert len(r["curve"]) == int(r["length_s"] // 30) and r["curve"][0][0] == 0.5, r["curve"]
assert all(isinstance(k, (int,)) for k in (r["kills"], r["deaths"], r["assists"])), r
assert r["ended_at"].endswith("Z") and len(r["ended_at"]) == 20, r["ended_at"]
assert r["started_at"].endswith("Z") and r["started_at"] < r["ended_at"], r
assert "watched_from_s" not in r, r
assert r["max_10"] == 107 and r["minions_at_s"] == 65 and "max_15" not in r, r
assert r["api_cs_10"] % 10 == 0 and r["opponent_api_cs_10"] % 10 == 0 and "api_cs_15" not in r, r
names = ("Ironbark", "Wildroot", "Kestrel", "Sona Main", "Björnstad", "Mossfang", "Vexmoor", "Tidecaller", "Hollowleaf")
assert not any(n in lines[0] for n in names), "another player's name is stored"
PY
echo "   $(head -c 160 "$history")…"
sleep 6
[ "$(lines_in "$history")" = 1 ] || fail "the ended match was recorded again"

echo "-- quitting 5 game minutes into the next match records it as unfinished"
stop_peer "$game_pid"
start_game game2.log --speed 30 --length 30 --loading 1 --no-game 3600
wait_for_text hist "In game — " 30
past_five_minutes() { status_line hist | grep -qE "In game — ([5-9]|1[0-9]):"; }
wait_until 60 past_five_minutes || fail "the clock did not pass 5:00: $(status_line hist)"
press hist q "EXIT=0"
[ "$(lines_in "$history")" = 2 ] || fail "history after the quit: $(lines_in "$history") lines"
tail -n 1 "$history" | grep -qF '"result":"unfinished"' || fail "the quit match: $(tail -n 1 "$history")"

echo "-- lanewatch --history shows both, newest first"
tmx send-keys -t hist "clear; '$BIN_DIR/lanewatch' --history; echo HISTORY_EXIT=\$?" Enter
wait_for_text hist "Games (2), newest first" 20
screen_matches hist "Ahri +Mid +Unfinished" || fail "no unfinished row: $(screen_of hist)"
screen_matches hist "Ahri +Mid +Win +12:0[0-9]" || fail "no row of the whole match: $(screen_of hist)"
screen_has hist "CS/min per game" || fail "no chart"
press hist c "CS@10 per game — Classic"
press hist b "Figures by champion — Finished Classic games only; 1 unfinished or without a result left out"
screen_matches hist "Ahri +1 +1 +100% +[0-9]+ +[0-9]+% " || fail "no figures of Ahri: $(screen_of hist)"
press hist b "Figures by role"
screen_matches hist "Mid +1 +1 +100% " || fail "no figures of the role: $(screen_of hist)"
press hist b "Figures by lane opponent"
screen_matches hist "Syndra +1 +1 +100% " || fail "no figures of the opponent: $(screen_of hist)"
press hist b "Games (2), newest first"
press hist q "HISTORY_EXIT=0"

echo "-- as text into a pipe, and as CSV"
history_text >"$work/history.txt"
head -n 1 "$work/history.txt" | grep -qE "^Date +Mode +Champion" || fail "text header: $(head -n 1 "$work/history.txt")"
[ "$(wc -l <"$work/history.txt")" = 4 ] || fail "text rows: $(cat "$work/history.txt")"
grep -qE "Win +12:0[0-9] +[0-9]+ +[0-9.]+ +[0-9]+/107 +- +(0|[-+][0-9]*0) " "$work/history.txt" ||
  fail "CS@10 against the maximum, the difference at 10: $(cat "$work/history.txt")"
grep -qF "in steps of 10" "$work/history.txt" || fail "the API's steps are not told: $(cat "$work/history.txt")"
history_text --by champion >"$work/by.txt"
grep -qE "^Ahri +1 +1 +100% +[0-9]+ +[0-9]+% " "$work/by.txt" || fail "--by champion: $(cat "$work/by.txt")"
grep -qF "1 unfinished or without a result left out." "$work/by.txt" || fail "--by note: $(cat "$work/by.txt")"
[ "$(history_text --by role --csv | head -n 2 | tail -n 1 | cut -d, -f1-3)" = "Mid,1,1" ] || fail "--by role --csv"
history_text --by champion --mode aram | grep -qF "No finished aram games." || fail "--by --mode aram"
history_text --csv >"$work/games.csv"
python3 - "$work/games.csv" "$history" <<'PY' || fail "CSV round trip"
import csv, json, sys
from datetime import datetime
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
records = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")]
assert len(rows) == 2, rows
for row, r in zip(rows, reversed(records)):
    assert row["Champion"] == r["champion"] and row["Player"] == r["player"], (row, r)
    assert int(row["CS"]) == r["cs"] and float(row["CS/min"]) == r["cs_per_min"], (row, r)
    # The length as a number of minutes, the date as ISO 8601 with its time and offset.
    assert abs(float(row["Length (min)"]) - r["length_s"] / 60) <= 0.05, (row, r)
    assert datetime.fromisoformat(row["Date"]).utcoffset() is not None, row
    assert row["Watched from (min)"] == "", row
assert rows[0]["Result"] == "unfinished" and rows[1]["Result"] == "win", rows
assert open(sys.argv[1], newline="", encoding="utf-8").read().count("\r\n") == 3
PY
history_text --csv --champion ahri --role jungle >"$work/none.csv"
[ "$(wc -l <"$work/none.csv")" = 1 ] || fail "filtered CSV: $(cat "$work/none.csv")"

echo "-- joined at 12:00 and at 25:00: no figures for the minutes before, marked"
stop_peer "$game_pid"
fresh_dashboard hist --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1
wait_for_text hist "Waiting for game to start..." 20
start_game game3.log --speed 30 --start 12 --length 20 --loading 1 --ended 3 --no-game 3600
wait_for_text hist "Match saved to history (CS " 60
stop_peer "$game_pid"
start_game game4.log --speed 30 --start 25 --length 30 --loading 1 --ended 3 --no-game 3600
wait_until 60 eval '[ "$(lines_in "$history")" = 4 ]' || fail "late records: $(lines_in "$history") lines"
press hist q "EXIT=0"
python3 - "$history" <<'PY' || fail "the late records"
import json, sys
at12, at25 = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")][2:]
assert 720 <= at12["watched_from_s"] <= 760, at12
assert "cs_10" not in at12 and "cs_15" in at12 and "cs_20" in at12, at12
assert at12["curve"][0][0] >= 12 and all(cs > 0 for _, cs in at12["curve"]), at12["curve"]
assert 1500 <= at25["watched_from_s"] <= 1540, at25
assert not any(k in at25 for k in ("cs_10", "cs_15", "cs_20")), at25
assert at25["curve"][0][0] >= 25 and at25["cs_per_min"] > 0, at25
PY
history_text >"$work/late.txt"
grep -qE "Win +20:00\* " "$work/late.txt" || fail "no mark on the match joined at 12:00: $(cat "$work/late.txt")"
grep -qF "* joined late" "$work/late.txt" || fail "the mark is not told: $(cat "$work/late.txt")"
history_text --csv | python3 -c '
import csv, sys
rows = list(csv.DictReader(sys.stdin))
assert [r["Watched from (min)"] != "" for r in rows] == [True, True, False, False], rows
assert rows[0]["CS@10"] == "" and rows[1]["CS@10"] == "", rows
' || fail "late matches in the CSV"
tmx send-keys -t hist "clear; '$BIN_DIR/lanewatch' --history; echo HISTORY_EXIT=\$?" Enter
wait_for_text hist "Games (4), newest first" 20
screen_has hist "joined late" || fail "the history screen does not tell the mark: $(screen_of hist)"
screen_matches hist "Win +20:00\*" || fail "no mark on the screen: $(screen_of hist)"
press hist q "HISTORY_EXIT=0"

echo "-- one match, three records (quit, started again, a second lanewatch): counted once"
stop_peer "$game_pid"
# Real time, so each process finds the same start by the wall clock less the game time. (The
# matches above ran at 30x, which gives them starts that mean nothing; from 9:00 on, this one's
# start lies minutes away from theirs.)
start_game game5.log --speed 1 --start 9 --length 9.6 --loading 1 --ended 4 --no-game 3600
fresh_dashboard hist --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1
wait_for_pattern hist "In game — 9:0[0-9]" 30
press hist q "EXIT=0"
[ "$(lines_in "$history")" = 5 ] || fail "after the quit: $(lines_in "$history") lines"
start_window hist second "$work/run"
run_dashboard hist:1 --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1
fresh_dashboard hist:0 --url "http://127.0.0.1:$summoner_port" --no-update-check --poll-interval 1
wait_for_text hist:0 "Match saved to history (CS " 60
wait_for_text hist:1 "Match saved to history (CS " 30
press hist:0 q "EXIT=0"
press hist:1 q "EXIT=0"
[ "$(lines_in "$history")" = 7 ] || fail "three records of the match: $(lines_in "$history") lines"
python3 - "$history" <<'PY' || fail "the records of one match"
import json, sys
from datetime import datetime
rs = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")][4:]
assert [r["result"] for r in rs] == ["unfinished", "win", "win"], [r["result"] for r in rs]
starts = [datetime.fromisoformat(r["started_at"].replace("Z", "+00:00")).timestamp() for r in rs]
assert max(starts) - min(starts) <= 3, starts
PY
history_text >"$work/once.txt"
[ "$(grep -c "Ahri" "$work/once.txt")" = 5 ] || fail "the match is not counted once: $(cat "$work/once.txt")"
head -n 2 "$work/once.txt" | grep -qE "Win +9:3[0-9]" || fail "not its most complete record: $(cat "$work/once.txt")"
[ "$(grep -c "Unfinished" "$work/once.txt")" = 1 ] || fail "the quit record of the match is shown: $(cat "$work/once.txt")"
[ "$(history_text --csv | wc -l)" = 6 ] || fail "the CSV does not count it once"

echo "PASS"
