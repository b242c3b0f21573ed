#pragma once
// The record of a match, built from what the event loop already holds: the CS history and
// the facts it keeps from the match's good polls. Pure and cheap.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/record.hpp"
#include "match/facts.hpp"
#include "match/samples.hpp"

namespace lanewatch::history {

// A match first seen later than this (game time) was joined late: no CS can be taken before
// the minions reach the lanes (1:05), so a match seen by then is seen whole, and its figures
// before the first sample are truly 0.
inline constexpr double kWatchedWholeSecs = 60.0;

// Everything the record is made of when the match ends.
struct MatchEnd {
    MatchFacts facts;
    std::vector<CsSample> cs_history;  // the player's, in time order
    std::int64_t cs = 0;               // the CS shown last
    bool cs_from_screen = false;
    double game_time = 0.0;            // seconds, of the last good poll
    double best_cs_per_min = 0.0;
    bool user_quit = false;            // the user quit during the match
    std::chrono::system_clock::time_point ended;
};

Record build_record(const MatchEnd& end);

// The CS at `minute` from a CS history in time order: the last sample at or before it; 0
// before the first sample (a match watched whole has no CS then).
std::int64_t cs_at(const std::vector<CsSample>& history, double minute);

// "2026-12-20T17:43:52Z".
std::string utc_timestamp(std::chrono::system_clock::time_point when);

}  // namespace lanewatch::history
