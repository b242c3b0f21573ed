#pragma once
// One match of the player's history, as kept in history.jsonl.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanewatch::history {

// The format this build writes. Readers show records of a newer format as far as they know
// its fields, and keep them in the file.
inline constexpr std::int64_t kFormat = 1;

enum class MatchResult : std::uint8_t { Win, Loss, Unknown, Unfinished };

// "win", "loss", "unknown", "unfinished": the file's spelling, and the CSV's.
const char* result_key(MatchResult result);
std::optional<MatchResult> result_from_key(std::string_view key);

// One point of the CS curve: every 30 s of game time.
struct CurvePoint {
    double minute = 0.0;
    std::int64_t cs = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};

struct Record {
    std::int64_t format = kFormat;
    std::string ended_at;        // UTC, ISO 8601: "2026-12-20T17:43:52Z"
    // When the match began (UTC, as ended_at): the wall clock less the game time. With the
    // player and the champion it names the match, so two records of one match (a restart, a
    // second lanewatch) count once. "" in records from before it was kept.
    std::string started_at;
    double length_s = 0.0;       // game time at the end, seconds
    std::string game_mode;       // as the game client names it: "CLASSIC", "ARAM", "CHERRY", "PRACTICETOOL", ...
    std::optional<std::int64_t> map;  // the game client's map number
    std::string player;          // the player's own display name; no other player's name is kept
    std::string champion;
    std::string role;            // the lane position as the game client names it ("MIDDLE", ...); "" if none
    MatchResult result = MatchResult::Unknown;
    std::int64_t cs = 0;
    std::string cs_source;       // "screen" or "api"
    std::optional<std::int64_t> cs_at_10, cs_at_15, cs_at_20;  // where the match reached that minute
    // The lane's maximum at each of those minutes, where the CS is kept, and the first wave's
    // spawn (game seconds) it was counted from. Absent in older records: the schedule's, from 65 s.
    std::optional<std::int64_t> max_at_10, max_at_15, max_at_20;
    std::optional<double> first_wave_s;
    // CS at 10:00 and 15:00 as the game client's API gave it (in steps of 10), the player's and
    // the lane opponent's: their difference compares like with like, where the exact screen
    // figure against the opponent's rounded one would favour the player by up to 9.
    std::optional<std::int64_t> api_cs_at_10, api_cs_at_15;
    std::optional<std::int64_t> opponent_cs_at_10, opponent_cs_at_15;
    double cs_per_min = 0.0;
    double best_cs_per_min = 0.0;
    std::int64_t kills = 0, deaths = 0, assists = 0;
    std::string opponent_champion;                 // "" without a lane opponent
    std::optional<double> opponent_cs_per_min;
    std::optional<double> screen_share;  // share of the CS samples read off the screen, 0 to 1
    // The game time (seconds) lanewatch first saw the match at, when that was after its first
    // minute: the figures of the minutes before it are absent, and the curve starts there.
    std::optional<double> watched_from_s;
    std::vector<CurvePoint> curve;

    friend bool operator==(const Record&, const Record&) = default;
};

// Whether lanewatch saw only part of the match.
inline bool joined_late(const Record& record) { return record.watched_from_s.has_value(); }

// "2026-12-20T17:43:52Z" as seconds since 1970; nothing for other text.
std::optional<std::int64_t> parse_utc_timestamp(std::string_view text);

}  // namespace lanewatch::history
