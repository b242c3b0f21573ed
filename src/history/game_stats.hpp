#pragma once
// What the usual curve and the figures by group read of one recorded match, and the median
// they both take.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "history/record.hpp"

namespace lanewatch::history {

// Views into the record it was built from, which must outlive it. Figures the record does
// not keep yet stay absent: keeping one later is one line in `game_stats`.
struct GameStats {
    std::string_view champion, role, game_mode;
    std::string_view opponent;  // the lane opponent's champion; "" without one
    MatchResult result = MatchResult::Unknown;
    double cs_per_min = 0.0;
    std::optional<std::int64_t> cs_at_10, cs_at_15;
    // The lane's maximum at 10:00 the record kept; absent: the schedule's, from a 65 s spawn.
    std::optional<std::int64_t> max_at_10;
    // CS at 10:00 as the game client's API gave it (in steps of 10), the player's and the lane
    // opponent's: a like-for-like difference, where the screen's exact figure would favour the
    // player by up to 9.
    std::optional<std::int64_t> api_cs_at_10, opponent_api_cs_at_10;
    // The game minute lanewatch began watching a match joined late: the curve says nothing
    // before it.
    std::optional<double> watched_from_minute;
    std::span<const CurvePoint> curve;
};

GameStats game_stats(const Record& record);

// The median: the middle value, or the mean of the two middle ones for an even count (as
// spreadsheets compute it, so an exported figure can be checked there). Reorders `values`;
// none for none.
std::optional<double> median(std::span<double> values);

}  // namespace lanewatch::history
