#include "match/lane_max.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace lanewatch {
namespace {

// Float noise must not move a wave across a boundary it sits on exactly.
constexpr double kEpsilon = 1e-9;
// Longer than any match: bounds the work a time from a damaged answer or file can cause.
constexpr double kLongestGameSecs = 24 * 3600.0;

// The schedule's times are those of the usual schedule, whose waves spawn at 1:05, 1:35, ...:
// a rule's time names a wave (15:05 is the 29th), whatever the first wave's actual time.
std::int64_t first_wave_of(const CannonRule& rule) {
    const double waves_before = std::ceil((rule.from_secs - kFirstWaveSecs) / kWaveIntervalSecs - kEpsilon);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(waves_before) + 1);
}

// Waves 1 to `waves`, each with its cannon where the schedule gives one.
std::int64_t minions_of_waves(std::int64_t waves) {
    std::int64_t cannons = 0;
    for (std::size_t i = 0; i < kCannonSchedule.size(); ++i) {
        const std::int64_t first = first_wave_of(kCannonSchedule[i]);
        const std::int64_t last =
            i + 1 < kCannonSchedule.size() ? std::min(waves, first_wave_of(kCannonSchedule[i + 1]) - 1) : waves;
        if (last >= first) cannons += (last - first + 1) / kCannonSchedule[i].every;
    }
    return waves * kMinionsPerWave + cannons;
}

}  // namespace

std::optional<double> minions_spawning_time(const LiveState& live) {
    for (const auto& event : live.events) {
        const auto* other = std::get_if<events::Other>(&event);
        if (other != nullptr && other->name == "MinionsSpawning" && std::isfinite(other->time) && other->time >= 0) {
            return other->time;
        }
    }
    return std::nullopt;
}

double first_wave_time(const LiveState& live) { return minions_spawning_time(live).value_or(kFirstWaveSecs); }

std::int64_t lane_max_cs(double game_time_s, double first_wave_s) {
    const double arrived_since = game_time_s - kWaveTravelSecs - first_wave_s;
    if (!(arrived_since >= -kEpsilon)) return 0;  // also NaN
    const double waves = std::floor(std::min(arrived_since, kLongestGameSecs) / kWaveIntervalSecs + kEpsilon) + 1;
    return minions_of_waves(static_cast<std::int64_t>(waves));
}

std::vector<LaneMaxPoint> lane_max_curve(double game_time_s, double first_wave_s) {
    std::vector<LaneMaxPoint> curve;
    if (!(game_time_s >= 30.0 - kEpsilon)) return curve;
    const auto steps = static_cast<std::int64_t>(std::floor(std::min(game_time_s, kLongestGameSecs) / 30.0 + kEpsilon));
    curve.reserve(static_cast<std::size_t>(steps));
    for (std::int64_t i = 1; i <= steps; ++i) {
        const double seconds = static_cast<double>(i) * 30.0;
        curve.push_back({seconds / 60.0, lane_max_cs(seconds, first_wave_s)});
    }
    return curve;
}

}  // namespace lanewatch
