#include "history/build_record.hpp"

#include <cmath>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "match/lane_max.hpp"


namespace lanewatch::history {

namespace {

constexpr double kCurveStepMinutes = 0.5;

MatchResult result_of(const MatchEnd& end) {
    // A GameEnd event settles it even when the user quit on the end screen.
    if (end.facts.end_result == "Win") return MatchResult::Win;
    // Any other result, or none, falls through to whether the user quit.
    if (end.facts.end_result == "Lose") return MatchResult::Loss;
    return end.user_quit ? MatchResult::Unfinished : MatchResult::Unknown;
}

// One decimal, as shown: the file keeps what the screen showed, not float noise.
double round1(double value) { return std::round(value * 10.0) / 10.0; }

}  // namespace

std::int64_t cs_at(const std::vector<CsSample>& history, double minute) {
    std::int64_t cs = 0;
    for (const auto& s : history) {
        if (s.minute > minute) break;
        cs = s.cs;
    }
    return cs;
}

// Flooring to whole seconds keeps %S from printing a fraction.
std::string utc_timestamp(std::chrono::system_clock::time_point when) {
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", std::chrono::floor<std::chrono::seconds>(when));
}

Record build_record(const MatchEnd& end) {
    Record r;
    r.ended_at = utc_timestamp(end.ended);
    if (end.facts.started_at) r.started_at = utc_timestamp(*end.facts.started_at);
    r.length_s = std::round(end.game_time);
    r.game_mode = end.facts.game_mode;
    r.map = end.facts.map;
    r.player = end.facts.player;
    r.champion = end.facts.champion;
    r.role = end.facts.role;
    r.result = result_of(end);
    r.cs = end.cs;
    r.cs_source = end.cs_from_screen ? "screen" : "api";

    const double minutes = end.game_time / 60.0;
    // Joined late, the minutes before the first sample are unknown, not 0: their figures are
    // left out and the curve starts at the first sample.
    const bool late = end.facts.first_seen && *end.facts.first_seen > kWatchedWholeSecs;
    if (late) r.watched_from_s = std::round(*end.facts.first_seen);
    const double known_from = !late ? 0.0 : end.cs_history.empty() ? minutes + 1.0 : end.cs_history.front().minute;
    const auto at = [&](double minute) -> std::optional<std::int64_t> {
        if (minutes < minute || minute < known_from) return std::nullopt;
        return cs_at(end.cs_history, minute);
    };
    r.cs_at_10 = at(10);
    r.cs_at_15 = at(15);
    r.cs_at_20 = at(20);
    const double first_wave = end.facts.minions_spawned.value_or(kFirstWaveSecs);
    r.first_wave_s = first_wave;
    const auto max_at = [&](const std::optional<std::int64_t>& cs, double minute) -> std::optional<std::int64_t> {
        if (!cs) return std::nullopt;
        return lane_max_cs(minute * 60.0, first_wave);
    };
    r.max_at_10 = max_at(r.cs_at_10, 10);
    r.max_at_15 = max_at(r.cs_at_15, 15);
    r.max_at_20 = max_at(r.cs_at_20, 20);
    // The API's figures hold where the match reached the minute; the facts keep them only from
    // polls up to it, so a late join after it has none.
    if (minutes >= 10) {
        r.api_cs_at_10 = end.facts.api_cs_at_10;
        if (r.api_cs_at_10) r.opponent_cs_at_10 = end.facts.opponent_cs_at_10;
    }
    if (minutes >= 15) {
        r.api_cs_at_15 = end.facts.api_cs_at_15;
        if (r.api_cs_at_15) r.opponent_cs_at_15 = end.facts.opponent_cs_at_15;
    }
    if (minutes > 0) r.cs_per_min = round1(static_cast<double>(end.cs) / minutes);
    r.best_cs_per_min = round1(end.best_cs_per_min);
    r.kills = end.facts.kills;
    r.deaths = end.facts.deaths;
    r.assists = end.facts.assists;
    r.opponent_champion = end.facts.opponent_champion;
    if (!r.opponent_champion.empty() && minutes > 0) {
        r.opponent_cs_per_min = round1(static_cast<double>(end.facts.opponent_cs) / minutes);
    }
    if (end.facts.samples > 0) {
        r.screen_share = std::round(100.0 * static_cast<double>(end.facts.screen_samples) /
                                    static_cast<double>(end.facts.samples)) / 100.0;
    }

    // The curve, every 30 s of game time the match reached.
    const auto steps = static_cast<std::int64_t>(std::floor(minutes / kCurveStepMinutes + 1e-9));
    r.curve.reserve(static_cast<std::size_t>(std::max<std::int64_t>(steps, 0)));
    for (std::int64_t i = 1; i <= steps; ++i) {
        const double minute = static_cast<double>(i) * kCurveStepMinutes;
        if (auto cs = at(minute)) r.curve.push_back(CurvePoint{minute, *cs});
    }
    return r;
}

}  // namespace lanewatch::history
