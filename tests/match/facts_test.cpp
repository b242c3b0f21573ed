#include "match/facts.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "match/players.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using Wall = std::chrono::system_clock;

LiveState at(double game_time) {
    LiveState live;
    live.active_name = "Mid#EUW";
    live.game_time = game_time;
    live.phase = GamePhase::InProgress;
    live.players = {
        {"Mid#EUW", "Ahri", "MIDDLE", "ORDER", 14, 3, 1, 4, 150, false},
        {"Them#KR", "Zed", "MIDDLE", "CHAOS", 14, 1, 3, 0, 130, false},
    };
    return live;
}

// The match's start is the wall clock less the game time, the smallest seen: the loop looks at
// one answer for up to a poll interval, and a pause only moves it later.
TEST(NotePoll, KeepsTheEarliestStartAndTheFirstGameTimeSeen) {
    const Wall::time_point t0 = Wall::time_point{} + 1000h;
    MatchFacts facts;
    note_poll(facts, at(0.5), t0);  // the loading screen's clock: not started
    EXPECT_FALSE(facts.started);
    EXPECT_FALSE(facts.first_seen);
    EXPECT_FALSE(facts.started_at);

    note_poll(facts, at(720), t0 + 720s + 200ms);
    note_poll(facts, at(720), t0 + 724s);        // the same answer, looked at later
    note_poll(facts, at(725), t0 + 725s + 50ms);  // the next poll, sooner after its answer
    note_poll(facts, at(730), t0 + 760s);         // after a pause
    EXPECT_TRUE(facts.started);
    EXPECT_EQ(facts.first_seen, 720.0);
    ASSERT_TRUE(facts.started_at);
    EXPECT_EQ(*facts.started_at, t0 + 50ms);
    EXPECT_EQ(facts.champion, "Ahri");
    EXPECT_EQ(facts.opponent_champion, "Zed");
    EXPECT_EQ(facts.opponent_cs, 130);
}

TEST(Players, ActivePlayerAndLaneOpponent) {
    LiveState live = at(100);
    const LivePlayer* me = active_player(live);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->champion_name, "Ahri");
    ASSERT_NE(lane_opponent(live, *me), nullptr);
    EXPECT_EQ(lane_opponent(live, *me)->champion_name, "Zed");
    live.active_name = "mid#euw";  // byte for byte
    EXPECT_EQ(active_player(live), nullptr);
}

}  // namespace
}  // namespace lanewatch
