#pragma once
// A synthetic match for the demo game client: the whole timeline is made up front from a
// seed, and the answer at any game time is cut from it, so every poll sees a consistent
// match whose events only ever grow and whose scores only ever rise.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lanewatch::demo {

struct MatchOptions {
    std::uint32_t seed = 2999;
    double length_seconds = 30 * 60.0;  // game time of the GameEnd event
};

class DemoMatch {
public:
    explicit DemoMatch(MatchOptions options);

    double length_seconds() const noexcept { return options_.length_seconds; }

    // The allgamedata answer at `game_time` seconds. Values below 1 give the loading screen
    // (players, no scores, no events); the clock is capped at the end of the match.
    nlohmann::json answer(double game_time) const;

    // The active player's exact creep score at `game_time`, as the game's own counter shows
    // it; the answer's creepScore is this rounded down to a multiple of 10, as the API does.
    std::int64_t active_true_cs(double game_time) const;

    // All timeline events, in time order, as the API writes them.
    const std::vector<nlohmann::json>& timeline() const noexcept { return events_; }

private:
    struct Death {
        double time;
        double respawn;
    };
    struct Track {
        std::vector<std::int64_t> cs_steps;  // exact creep score at the end of each 10 s step
        std::vector<double> kills, deaths, assists;
        std::vector<Death> death_spans;
    };

    void build_timeline();
    std::int64_t exact_creep_score_at(const Track& track, double game_time) const;
    std::int64_t creep_score_at(const Track& track, double game_time) const;

    MatchOptions options_;
    std::vector<nlohmann::json> events_;
    std::vector<Track> tracks_;  // one per roster entry
};

}  // namespace lanewatch::demo
