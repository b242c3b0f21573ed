#!/usr/bin/env bash
# The CS chart's guides in tmux against the demo game client, with a history of three earlier
# matches on the demo player's champion and role: "guides = true" shows the usual and the lane's
# maximum at start, "g" hides and shows them, the overlay says how far the CS is from the usual;
# then a snapshot saved in that match is previewed and "g" shows its CS panel with the guides.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/tmux_helpers.bash
source "$here/tmux_helpers.bash"

need_commands tmux python3
need_built lanewatch lanewatch-demo-game
private_game_network "$@"

make_work_dir lanewatch-e2e-guides
mkdir -p "$work/run" "$work/config/lanewatch" "$work/home/.local/share/lanewatch"
history="$work/home/.local/share/lanewatch/history.jsonl"
# Three matches of Ahri in the middle (the demo player's), 8 CS a minute for 20 minutes.
python3 - "$history" <<'PY'
import json, sys
with open(sys.argv[1], "w", encoding="utf-8") as out:
    for day in (1, 2, 3):
        out.write(json.dumps({
            "assists": 0, "best_cs_per_min": 8.5, "champion": "Ahri", "cs": 160, "cs_per_min": 8.0,
            "cs_source": "api", "curve": [[i / 2, 4 * i] for i in range(1, 41)], "deaths": 0,
            "ended_at": f"2026-12-0{day}T18:00:00Z", "format": 1, "game_mode": "CLASSIC", "kills": 0,
            "length_s": 1200.0, "map": 11, "player": "Lanewatcher#EUW", "result": "win", "role": "MIDDLE",
            "started_at": f"2026-12-0{day}T17:40:00Z"}, separators=(",", ":")) + "\n")
PY
printf 'guides = true\n' >"$work/config/lanewatch/config.toml"
legend="usual Ahri MID, 3 games"

start_session guides 120 40 "$work/run"
run_dashboard guides --url http://127.0.0.1:9 --no-update-check --no-history --poll-interval 1
wait_for_text guides "Waiting for game to start..." 20
start_game game.log --speed 2 --start 6 --length 12 --loading 1 --ended 30 --no-game 3600

echo "-- shown at start by guides = true"
wait_for_text guides "In game — " 30
wait_for_text guides "$legend" 20
screen_matches guides "max│" || { screen_of guides >&2; fail "no legend for the lane's maximum"; }
wait_for_pattern guides "(\+[0-9]+|-[0-9]+|±0) vs usual" 20 || fail "the overlay has no difference to the usual"

echo "-- g hides the guides and brings them back"
press_away guides g "$legend" || fail "key g did not hide the usual"
screen_lacks guides "vs usual" || fail "the difference to the usual stayed without the guides"
screen_matches guides "max│" && fail "the maximum's legend stayed without the guides"
press guides g "$legend" || fail "key g did not bring the usual back"

echo "-- the help lists g"
help_g="show or hide the usual and the lane's maximum CS on the CS chart"
press guides "?" "$help_g" || fail "the help lacks g"
press_away guides "?" "$help_g" || fail "the help did not close"

echo "-- the preview of a snapshot of this match: g shows its CS panel"
press guides s "Saved live client data to live-client-data-" || fail "no snapshot saved"
snapshot=$(find "$work/run" -maxdepth 1 -name 'live-client-data-*.json' | head -n 1)
[ -n "$snapshot" ] || fail "no snapshot file in the working directory"
name=$(basename "$snapshot")
cs=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print([p for p in d["allPlayers"] if p["riotIdGameName"]=="Lanewatcher"][0]["scores"]["creepScore"])' "$snapshot")
start_window guides preview "$work/run"
tmx send-keys -t guides:preview "'$BIN_DIR/lanewatch' --preview '$name'; echo PREVIEW_EXIT=\$?" Enter
wait_for_text guides:preview "Preview: $name — Press q to quit" 20
screen_lacks guides:preview " CS/min " || fail "the preview shows the CS panel before g"
press guides:preview g "$legend" || fail "key g did not show the preview's CS panel"
screen_has guides:preview "CS: $cs  (API)" || { screen_of guides:preview >&2; fail "the snapshot's CS $cs"; }
screen_matches guides:preview "(\+[0-9]+|-[0-9]+|±0) vs usual" || { screen_of guides:preview >&2; fail "no difference to the usual"; }
screen_matches guides:preview "max│" || fail "no legend for the lane's maximum in the preview"
screen_has guides:preview "Game Start!" || fail "the events went with the CS panel"
press_away guides:preview g " CS/min " || fail "key g did not hide the preview's CS panel"
press guides:preview q "PREVIEW_EXIT=0"

press guides q "EXIT=0"
echo "PASS"
