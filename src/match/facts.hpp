#pragma once
// What is kept of the current match from each good poll, so the match's record still has it
// when the poll that ends the match already shows the next one.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "live_client/model.hpp"

namespace lanewatch {

struct MatchFacts {
    bool started = false;  // a poll showed the match running (game time at least 1 s)
    // The game time of the first such poll: a match joined late (a restart, a crash) has no
    // figures for the minutes before it.
    std::optional<double> first_seen;
    // When the match began by the wall clock: the poll's time less its game time, the
    // smallest seen (a later look at the same answer, or a pause, only gives a later one).
    // Two records of one match agree on it within a poll's latency.
    std::optional<std::chrono::system_clock::time_point> started_at;
    std::string game_mode;
    std::optional<std::int64_t> map;
    std::string player;
    std::string champion;
    std::string role;
    std::int64_t kills = 0, deaths = 0, assists = 0;
    std::string opponent_champion;
    std::int64_t opponent_cs = 0;
    // The API's CS (in steps of 10) at the last poll at or before 10:00 and 15:00, the player's
    // and the lane opponent's: the like-for-like difference at those minutes.
    std::optional<std::int64_t> api_cs_at_10, api_cs_at_15;
    std::optional<std::int64_t> opponent_cs_at_10, opponent_cs_at_15;
    // The MinionsSpawning event's time, once an answer held it.
    std::optional<double> minions_spawned;
    std::string end_result;  // the GameEnd event's Result, once it came
    std::int64_t samples = 0;         // CS samples taken
    std::int64_t screen_samples = 0;  // of those, read off the screen
};

// Takes this poll's facts into `facts`; `now` is the wall-clock time the poll is looked at.
void note_poll(MatchFacts& facts, const LiveState& live,
               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace lanewatch
