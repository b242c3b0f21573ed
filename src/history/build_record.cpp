/*
 * Gathers the facts of a running match poll by poll and turns them into one history record when
 * the match ends. note_poll overwrites what a poll can tell and leaves the rest, so the facts
 * outlive a poll that lacks them. build_record then joins those facts with the CS history, which
 * must be in time order because cs_at stops at the first later sample.
 */
#include "history/build_record.hpp"

#include <cmath>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "support/text.hpp"

namespace lanewatch::history {

namespace {

constexpr double kCurveStepMinutes = 0.5;

// The pointer leads into live.players and is valid only as long as that vector is unchanged. Null
// when the active name is not in the list.
const LivePlayer* find_player(const LiveState& live) {
    for (const auto& p : live.players) {
        if (p.name == live.active_name) return &p;
    }
    return nullptr;
}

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

// The first match in list order wins. The jungle test ignores case, but positions are compared
// exactly. The pointer leads into `live`.
const LivePlayer* lane_opponent(const LiveState& live, const LivePlayer& me) {
    if (me.position.empty() || ascii_iequals(me.position, "jungle")) return nullptr;
    for (const auto& p : live.players) {
        if (p.team != me.team && p.position == me.position) return &p;
    }
    return nullptr;
}

// `started` is never reset here, and an empty mode, a missing map or a missing opponent keeps the
// value of an earlier poll. The sample counts are not touched.
void note_poll(MatchFacts& facts, const LiveState& live) {
    if (live.game_time >= 1.0) facts.started = true;
    if (!live.game_mode.empty()) facts.game_mode = live.game_mode;
    if (live.map_number) facts.map = live.map_number;
    if (const LivePlayer* me = find_player(live)) {
        facts.player = me->name;
        facts.champion = me->champion_name;
        facts.role = me->position;
        facts.kills = me->kills;
        facts.deaths = me->deaths;
        facts.assists = me->assists;
        if (const LivePlayer* opponent = lane_opponent(live, *me)) {
            facts.opponent_champion = opponent->champion_name;
            facts.opponent_cs = opponent->creep_score;
        }
    } else if (!live.active_name.empty()) {
        facts.player = live.active_name;
    }
    // GameEnd is the match's last event.
    for (auto it = live.events.rbegin(); it != live.events.rend(); ++it) {
        if (const auto* end = std::get_if<events::GameEnd>(&*it)) {
            facts.end_result = end->result;
            break;
        }
    }
}

// With samples of 70 CS at 9.8 and 73 at 10.1, minute 10 gives 70. Before the first sample the
// answer is 0.
std::int64_t cs_at(const std::vector<CsPoint>& history, double minute) {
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
    // Unset, not the final CS, when the match ended earlier: one of 14.5 minutes has a value at 10
    // but none at 15 or 20.
    const auto at = [&](double minute) -> std::optional<std::int64_t> {
        if (minutes < minute) return std::nullopt;
        return cs_at(end.cs_history, minute);
    };
    r.cs_at_10 = at(10);
    r.cs_at_15 = at(15);
    r.cs_at_20 = at(20);
    if (minutes > 0) r.cs_per_min = round1(static_cast<double>(end.cs) / minutes);
    r.best_cs_per_min = round1(end.best_cs_per_min);
    r.kills = end.facts.kills;
    r.deaths = end.facts.deaths;
    r.assists = end.facts.assists;
    r.opponent_champion = end.facts.opponent_champion;
    if (!r.opponent_champion.empty() && minutes > 0) {
        r.opponent_cs_per_min = round1(static_cast<double>(end.facts.opponent_cs) / minutes);
    }
    // Kept to two decimals: 2 screen samples of 3 give 0.67. Without samples the share stays
    // unset, avoiding 0/0.
    if (end.facts.samples > 0) {
        r.screen_share = std::round(100.0 * static_cast<double>(end.facts.screen_samples) /
                                    static_cast<double>(end.facts.samples)) / 100.0;
    }

    // The curve, every 30 s of game time the match reached.
    const auto steps = static_cast<std::int64_t>(std::floor(minutes / kCurveStepMinutes + 1e-9));
    // The 1e-9 above keeps rounding error from losing the last point; 95 s gives 3 steps, at 0.5,
    // 1.0 and 1.5. The max keeps a negative count from becoming a huge size.
    r.curve.reserve(static_cast<std::size_t>(std::max<std::int64_t>(steps, 0)));
    for (std::int64_t i = 1; i <= steps; ++i) {
        const double minute = static_cast<double>(i) * kCurveStepMinutes;
        r.curve.push_back(CurvePoint{minute, cs_at(end.cs_history, minute)});
    }
    return r;
}

}  // namespace lanewatch::history
