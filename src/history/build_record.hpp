#pragma once
// The record of a match, built from what the event loop already holds: the CS history, the
// lane opponent's, and facts it keeps from the match's last good poll. Pure and cheap.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/record.hpp"
#include "live_client/model.hpp"

namespace lanewatch::history {

// One sample of a CS history (the loop's CsSample, without the loop's types).
struct CsPoint {
    double minute = 0.0;
    std::int64_t cs = 0;
};

// What the loop keeps of the current match from each good poll, so the record still has it
// when the poll that ends the match already shows the next one.
struct MatchFacts {
    bool started = false;  // a poll showed the match running (game time at least 1 s)
    std::string game_mode;
    std::optional<std::int64_t> map;
    std::string player;
    std::string champion;
    std::string role;
    std::int64_t kills = 0, deaths = 0, assists = 0;
    std::string opponent_champion;
    std::int64_t opponent_cs = 0;
    std::string end_result;  // the GameEnd event's Result, once it came
    std::int64_t samples = 0;         // CS samples taken
    std::int64_t screen_samples = 0;  // of those, read off the screen
};

// Takes this poll's facts into `facts`.
void note_poll(MatchFacts& facts, const LiveState& live);

// The player's lane opponent in `live`: same position, other team; none for the jungle or
// without a position.
const LivePlayer* lane_opponent(const LiveState& live, const LivePlayer& me);

// Everything the record is made of when the match ends.
struct MatchEnd {
    MatchFacts facts;
    std::vector<CsPoint> cs_history;  // the player's, in time order
    std::int64_t cs = 0;               // the CS shown last
    bool cs_from_screen = false;
    double game_time = 0.0;            // seconds, of the last good poll
    double best_cs_per_min = 0.0;
    bool user_quit = false;            // the user quit during the match
    std::chrono::system_clock::time_point ended;
};

Record build_record(const MatchEnd& end);

// The CS at `minute` from a CS history in time order: the last sample at or before it.
std::int64_t cs_at(const std::vector<CsPoint>& history, double minute);

// "2026-12-20T17:43:52Z".
std::string utc_timestamp(std::chrono::system_clock::time_point when);

}  // namespace lanewatch::history
