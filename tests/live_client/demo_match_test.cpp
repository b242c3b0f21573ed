/*
 * Runs seeded demo matches through convert_live and checks the resulting LiveState, then checks
 * separately how moment_at maps real seconds to a stage, a game time and a match number. The match
 * object is const and takes the time as an argument, so one test polls it step by step and another
 * asks directly for the final answer. The first test carries the events and CS of one poll into
 * the next, which is how it sees that nothing shrinks or is rewritten. The schedule test builds no
 * match: it works on the options alone.
 */
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "common/match_roster.hpp"
#include "demo_match.hpp"
#include "live_client/convert.hpp"
#include "schedule.hpp"

namespace lanewatch {
namespace {

// The demo game client must serve answers the dashboard reads, and a match that behaves
// like a real one from poll to poll.
TEST(DemoMatch, EveryAnswerOfAMatchReadsAndOnlyGrows) {
    const demo::DemoMatch match({.seed = 11, .length_seconds = 1800});
    std::vector<GameEvent> previous_events;
    std::vector<std::int64_t> previous_cs(10, 0);
    int exact_between_steps = 0;
    // 7.5 is exact in binary, so the 241st poll lands on 1800.0 itself, the full length, where the
    // last event must be GameEnd.
    for (double t = 0.0; t <= 1800.0; t += 7.5) {
        const auto state = convert_live(match.answer(t));
        ASSERT_TRUE(state.has_value()) << t;
        EXPECT_EQ(state->active_name, "Lanewatcher#EUW");
        // Only the poll at 0 falls below 1.0; the next one, at 7.5, must already be in progress.
        EXPECT_EQ(state->phase, t < 1.0 ? GamePhase::Loading : GamePhase::InProgress) << t;
        // Fatal on a wrong count, because the lines below index the players directly, up to 9.
        ASSERT_EQ(state->players.size(), 10u);
        EXPECT_EQ(state->players[2].position, "MIDDLE");
        EXPECT_EQ(state->players[2].team, "ORDER");
        EXPECT_EQ(state->active_cs, state->players[2].creep_score);
        // The game's own counter is exact; the API rounds it down to a multiple of 10.
        const std::int64_t exact = match.active_true_cs(t);
        EXPECT_EQ(exact / 10 * 10, state->active_cs) << t;
        if (exact % 10 != 0) ++exact_between_steps;
        for (std::size_t p = 0; p < 10; ++p) {
            const auto cs = state->players[p].creep_score;
            EXPECT_EQ(cs % 10, 0) << p << " at " << t;
            EXPECT_GE(cs, previous_cs[p]) << p << " at " << t;
            previous_cs[p] = cs;
        }
        // Must stay fatal and come before std::equal, which takes no end for its second range and
        // would read past a shorter event list.
        ASSERT_GE(state->events.size(), previous_events.size());
        EXPECT_TRUE(std::equal(previous_events.begin(), previous_events.end(), state->events.begin())) << t;
        previous_events = state->events;
    }
    // Guards the rounding check above: if the exact counter sat on multiples of 10 at nearly every
    // poll, that check would pass without showing any rounding down.
    EXPECT_GT(exact_between_steps, 100);
    // A laner ends near 7-8 CS a minute, the support far below.
    EXPECT_GT(previous_cs[2], 150);
    // previous_cs now holds the scores of the final poll. Over 30 minutes the bounds 150 and 300
    // mean 5 and 10 CS a minute.
    EXPECT_LT(previous_cs[2], 300);
    EXPECT_LT(previous_cs[4], 80);
    ASSERT_FALSE(previous_events.empty());
    EXPECT_TRUE(std::holds_alternative<events::GameEnd>(previous_events.back()));
}

// The seed matters: this one match has to contain every event type, aces by both teams, and
// champion kills by a turret and by a minion.
TEST(DemoMatch, FullMatchHasEveryKindOfEventAndConsistentScores) {
    const demo::DemoMatch match({.seed = 2999, .length_seconds = 1800});
    const auto state = convert_live(match.answer(1800.0));
    ASSERT_TRUE(state.has_value());

    std::set<std::size_t> kinds;
    std::set<std::string> others, acing;
    std::map<std::string, std::int64_t> kills, deaths;
    const std::regex turret(R"(^Turret_T(?:Order|Chaos)_L\d+_P\d+_\d+_\d+$)");
    bool turret_killed_champion = false, minion_killed_champion = false;
    for (const auto& event : state->events) {
        kinds.insert(event.index());
        if (const auto* kill = std::get_if<events::ChampionKill>(&event)) {
            // Turrets and minions are counted here under their own names too, but the comparison
            // at the end looks up roster names only.
            ++kills[kill->killer];
            ++deaths[kill->victim];
            turret_killed_champion |= std::regex_match(kill->killer, turret);
            minion_killed_champion |= kill->killer.rfind("Minion_T", 0) == 0;
        } else if (const auto* other = std::get_if<events::Other>(&event)) {
            others.insert(other->name);
        } else if (const auto* ace = std::get_if<events::Ace>(&event)) {
            acing.insert(ace->acing_team);
        } else if (const auto* t = std::get_if<events::TurretKilled>(&event)) {
            EXPECT_TRUE(std::regex_match(t->turret, turret)) << t->turret;
        }
    }
    // The set holds variant indexes, so its size equals the number of alternatives only if each
    // one occurred at least once.
    EXPECT_EQ(kinds.size(), std::variant_size_v<GameEvent>);
    EXPECT_TRUE(others.contains("MinionsSpawning"));  // unlisted events still come through
    EXPECT_EQ(acing, (std::set<std::string>{"ORDER", "CHAOS"}));
    EXPECT_TRUE(turret_killed_champion);
    EXPECT_TRUE(minion_killed_champion);
    for (std::size_t p = 0; p < demo::match_roster.size(); ++p) {
        const std::string name(demo::match_roster[p].game_name);
        // operator[] gives 0 for a name that never killed or died, so players without events are
        // compared as well. The order of the players must match that of the roster.
        EXPECT_EQ(state->players[p].kills, kills[name]) << name;
        EXPECT_EQ(state->players[p].deaths, deaths[name]) << name;
    }
}

// One cycle lasts 90 real seconds: 5 of loading, 600 / 10 = 60 of play, 5 ended and 20 without a
// game. At 125 s the second cycle is 35 s old, so its clock shows (35 - 5) * 10 = 300 and the
// match number is 1.
TEST(DemoSchedule, LoadsRunsEndsThenHasNoGame) {
    const demo::ScheduleOptions options{.loading_seconds = 5, .speed = 10, .length_seconds = 600,
                                        .ended_seconds = 5, .no_game_seconds = 20, .loop = true};
    struct Case {
        double real;
        demo::Stage stage;
        double game_time;
        std::uint64_t match;
    };
    const Case cases[] = {
        {0, demo::Stage::Loading, 0, 0},         {2.5, demo::Stage::Loading, 0.45, 0},
        {5, demo::Stage::Running, 0, 0},         {35, demo::Stage::Running, 300, 0},
        {65, demo::Stage::Ended, 600, 0},        {70, demo::Stage::NoGame, 0, 0},
        {89.9, demo::Stage::NoGame, 0, 0},       {90, demo::Stage::Loading, 0, 1},
        {125, demo::Stage::Running, 300, 1},
    };
    for (const auto& c : cases) {
        const auto m = demo::moment_at(options, c.real);
        EXPECT_EQ(m.stage, c.stage) << c.real;
        EXPECT_NEAR(m.game_time, c.game_time, 1e-9) << c.real;
        EXPECT_EQ(m.match, c.match) << c.real;
        EXPECT_FALSE(m.finished);
    }
    // Started during the match: the clock begins there and the match ends as early as before
    // the rest of it is played.
    auto late = options;
    late.start_seconds = 420;
    EXPECT_NEAR(demo::moment_at(late, 5).game_time, 420, 1e-9);
    // 15 real seconds after loading add 150 game seconds: 420 + 150 = 570. The remaining 180 take
    // 18 real seconds, so the match is over at 23 and still in its ended stage at 25.
    EXPECT_NEAR(demo::moment_at(late, 20).game_time, 570, 1e-9);
    EXPECT_EQ(demo::moment_at(late, 25).stage, demo::Stage::Ended);

    auto once = options;
    once.loop = false;
    // At 80 s the single cycle is still in its wait without a game; it counts as finished from 90
    // s, when a looping schedule would load the next match.
    EXPECT_FALSE(demo::moment_at(once, 80).finished);
    EXPECT_TRUE(demo::moment_at(once, 90).finished);
    EXPECT_EQ(demo::moment_at(once, 500).stage, demo::Stage::NoGame);
}

}  // namespace
}  // namespace lanewatch
