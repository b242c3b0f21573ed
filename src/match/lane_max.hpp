#pragma once
// The lane's maximum CS: every minion of the player's lane that has reached the lane by a
// game time, the most a player could have last-hit by then. Summoner's Rift's schedule.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "live_client/model.hpp"

namespace lanewatch {

// The first wave's spawn where the answer has no MinionsSpawning event (real answers give 65 s).
inline constexpr double kFirstWaveSecs = 65.0;
// A wave follows every 30 s, and counts once it has walked to the lane, 30 s after its spawn.
inline constexpr double kWaveIntervalSecs = 30.0;
inline constexpr double kWaveTravelSecs = 30.0;
// Every wave's 3 melee and 3 caster minions.
inline constexpr std::int64_t kMinionsPerWave = 6;

// From `from_secs` of the usual schedule on, the `every`-th wave (counted from the first wave
// spawned at or after that time) brings a cannon minion as well.
struct CannonRule {
    double from_secs = 0.0;
    std::int64_t every = 1;
};

// The League of Legends Wiki's "Siege minion" page (every 3rd wave, every 2nd from 15:05,
// every wave from 25:05). Older guides give 20:00 and 35:00 for the later two: a patch that
// moves them is a change of this line.
inline constexpr std::array<CannonRule, 3> kCannonSchedule{{{0.0, 3}, {905.0, 2}, {1505.0, 1}}};

// The MinionsSpawning event's time, where the answer holds it (a match joined late may not).
std::optional<double> minions_spawning_time(const LiveState& live);
// The spawn time of the match's first wave: the MinionsSpawning event's time, else 65 s.
double first_wave_time(const LiveState& live);

// The maximum at `game_time_s`: the minions of every wave spawned at least 30 s before it. 0
// before the first wave has reached the lane, and for a time that is not a number.
std::int64_t lane_max_cs(double game_time_s, double first_wave_s = kFirstWaveSecs);

struct LaneMaxPoint {
    double minute = 0.0;
    std::int64_t cs = 0;
    friend bool operator==(const LaneMaxPoint&, const LaneMaxPoint&) = default;
};

// The maximum at every half minute of game time from 0:30 up to `game_time_s` (the chart's
// line; the history's curves have a point at each of the same minutes).
std::vector<LaneMaxPoint> lane_max_curve(double game_time_s, double first_wave_s = kFirstWaveSecs);

}  // namespace lanewatch
