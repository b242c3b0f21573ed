/*
 * Folds one poll's snapshot into the running facts of a match. The clock fields are settled first
 * because the CS figures further down depend on `started`. A value the snapshot lacks mostly
 * leaves the earlier one standing, and nothing here resets the facts, so a new match needs a fresh
 * MatchFacts.
 */
#include "match/facts.hpp"

#include <cmath>

#include "match/lane_max.hpp"
#include "match/players.hpp"

namespace lanewatch {

void note_poll(MatchFacts& facts, const LiveState& live, std::chrono::system_clock::time_point now) {
    if (live.game_time >= 1.0 && std::isfinite(live.game_time)) {
        // Must come before `started` is set, or the first running poll would not be recognised as
        // the first.
        if (!facts.started) facts.first_seen = live.game_time;
        facts.started = true;
        const auto start = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                     std::chrono::duration<double>(live.game_time));
        // At 20:10:00 a game time of 600 s gives 20:00:00; the same answer looked at 5 s later
        // gives 20:00:05 and is dropped.
        if (!facts.started_at || start < *facts.started_at) facts.started_at = start;
    }
    if (!live.game_mode.empty()) facts.game_mode = live.game_mode;
    if (live.map_number) facts.map = live.map_number;
    if (const LivePlayer* me = active_player(live)) {
        facts.player = me->name;
        facts.champion = me->champion_name;
        facts.role = me->position;
        facts.kills = me->kills;
        facts.deaths = me->deaths;
        facts.assists = me->assists;
        const LivePlayer* opponent = lane_opponent(live, *me);
        if (opponent != nullptr) {
            facts.opponent_champion = opponent->champion_name;
            facts.opponent_cs = opponent->creep_score;
        }
        // Only a poll that showed the match running counts: the loading screen's zeros are no
        // figure at 10:00.
        const bool running = facts.started && std::isfinite(live.game_time);
        // Each poll up to the minute overwrites the last: with polls at 598 s and 601 s, the 10:00
        // figure is the one from 598 s. `theirs` is cleared when no opponent is found, so both
        // figures come from the same poll.
        const auto keep_at = [&](double minute, std::optional<std::int64_t>& mine, std::optional<std::int64_t>& theirs) {
            if (!running || live.game_time > minute * 60.0) return;
            mine = me->creep_score;
            theirs = opponent != nullptr ? std::optional(opponent->creep_score) : std::nullopt;
        };
        keep_at(10, facts.api_cs_at_10, facts.opponent_cs_at_10);
        keep_at(15, facts.api_cs_at_15, facts.opponent_cs_at_15);
    } else if (!live.active_name.empty()) {
        facts.player = live.active_name;
    }
    if (!facts.minions_spawned) facts.minions_spawned = minions_spawning_time(live);
    // GameEnd is the match's last event.
    for (auto it = live.events.rbegin(); it != live.events.rend(); ++it) {
        if (const auto* end = std::get_if<events::GameEnd>(&*it)) {
            facts.end_result = end->result;
            break;
        }
    }
}

}  // namespace lanewatch
