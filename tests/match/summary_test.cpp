#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/summary.hpp"

namespace lanewatch {
namespace {

LivePlayer player(std::string name, std::string champion, std::string team, std::int64_t kills = 0) {
    LivePlayer p;
    p.name = std::move(name);
    p.champion_name = std::move(champion);
    p.team = std::move(team);
    p.kills = kills;
    return p;
}

LivePlayer dead(LivePlayer p, double respawn_timer) {
    p.is_dead = true;
    p.respawn_timer = respawn_timer;
    return p;
}

// Two players a side; the active player is Mid#EUW of ORDER.
LiveState answer(std::vector<GameEvent> events, double game_time, std::string mode = "CLASSIC") {
    LiveState live;
    live.active_name = "Mid#EUW";
    live.players = {player("Mid#EUW", "Ahri", "ORDER", 3), player("Jungle#EUW", "Vi", "ORDER", 2),
                    player("Foe#KR1", "Zed", "CHAOS", 4), player("Support#KR1", "Thresh", "CHAOS")};
    live.events = std::move(events);
    live.game_time = game_time;
    live.phase = GamePhase::InProgress;
    live.game_mode = std::move(mode);
    return live;
}

// The seconds the panel shows for a respawn, `since` seconds after the answer arrived.
std::int64_t shown(const MatchSummary& s, double back_at, double since) {
    return seconds_until(back_at, match_clock(s, since));
}

TEST(MatchSummary, DeadPlayersSoonestBackFirstCountingDownSinceTheAnswer) {
    LiveState live = answer({}, 900);
    live.players[0] = dead(live.players[0], 12.3);
    live.players[2] = dead(live.players[2], 4.0);
    live.players[3] = dead(live.players[3], 30.0);
    struct Case {
        double since;
        std::vector<std::pair<std::string, std::int64_t>> expected;
    };
    const Case cases[] = {
        {0.0, {{"Foe", 4}, {"Mid", 13}, {"Support", 30}}},   // rounded up, as the game counts
        {3.5, {{"Foe", 1}, {"Mid", 9}, {"Support", 27}}},
        {20.0, {{"Foe", 0}, {"Mid", 0}, {"Support", 10}}},  // overdue until the next answer: 0, not below
        {-5.0, {{"Foe", 4}, {"Mid", 13}, {"Support", 30}}}, // a clock that went back counts as no time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since);
        const MatchSummary s = derive_match_summary(live);
        ASSERT_EQ(s.deaths.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(s.deaths[i].name, c.expected[i].first);
            ASSERT_TRUE(s.deaths[i].back_at);
            EXPECT_EQ(shown(s, *s.deaths[i].back_at, c.since), c.expected[i].second) << c.expected[i].first;
        }
    }
    const MatchSummary s = derive_match_summary(live);
    EXPECT_EQ(s.deaths[1], (DeadPlayer{"Mid", "Ahri", Side::Order, true, 912.3}));
    EXPECT_EQ(s.deaths[0], (DeadPlayer{"Foe", "Zed", Side::Chaos, false, 904.0}));
    EXPECT_EQ(s.own_side, Side::Order);
}

TEST(MatchSummary, InhibitorKilledThenSoonThenRespawned) {
    // Times of a real match: down at 1649.4 s, back at 1949.5 s.
    std::vector<GameEvent> events = {events::InhibKilled{1649.4, "Foe", "Barracks_T1_R1"}};
    const DownInhibitor fallen{Side::Order, Lane::Bottom, "", 1949.4, false};
    const MatchSummary first = derive_match_summary(answer(events, 1700));
    EXPECT_EQ(first.inhibitors, std::vector<DownInhibitor>{fallen});
    EXPECT_EQ(shown(first, fallen.back_at, 0), 250);
    // Between polls the countdown runs on by the time since the answer.
    EXPECT_EQ(shown(first, fallen.back_at, 4.5), 245);

    events.push_back(events::InhibRespawningSoon{1919.4, "Barracks_T1_R1"});
    const DownInhibitor soon{Side::Order, Lane::Bottom, "", 1949.4, true};
    EXPECT_EQ(derive_match_summary(answer(events, 1920)).inhibitors, std::vector<DownInhibitor>{soon});

    events.push_back(events::InhibRespawned{1949.5, "Barracks_T1_R1"});
    EXPECT_TRUE(derive_match_summary(answer(events, 1950)).inhibitors.empty());

    // Down again later: a fresh countdown, no "soon" carried over.
    events.push_back(events::InhibKilled{2100, "Foe", "Barracks_T1_R1"});
    const DownInhibitor again{Side::Order, Lane::Bottom, "", 2400, false};
    EXPECT_EQ(derive_match_summary(answer(events, 2110)).inhibitors, std::vector<DownInhibitor>{again});
}

TEST(MatchSummary, InhibitorsSidesLanesAndAMissingRespawnEvent) {
    const std::vector<GameEvent> events = {
        events::InhibKilled{1000, "Mid", "Barracks_T2_L1"},
        events::InhibKilled{1010, "Jungle", "Barracks_T2_C1"},
        events::InhibKilled{1020, "Foe", "Barracks_T1_R1"},
        events::InhibKilled{1030, "Mid", "Barracks_T2_X1"},  // a lane letter that does not read
        events::InhibKilled{1040, "Foe", ""},                 // no name: the killer's enemy lost one
    };
    // 1000 s fell at 1000 are back at 1300: one second before that it is still down.
    const MatchSummary before = derive_match_summary(answer(events, 1299));
    const std::vector<DownInhibitor> expected = {
        {Side::Chaos, Lane::Top, "", 1300, false},
        {Side::Chaos, Lane::Middle, "", 1310, false},
        {Side::Order, Lane::Bottom, "", 1320, false},
        {Side::Chaos, Lane::Unknown, "Barracks_T2_X1", 1330, false},
        {Side::Order, Lane::Unknown, "", 1340, false},
    };
    EXPECT_EQ(before.inhibitors, expected);
    EXPECT_EQ(shown(before, expected[0].back_at, 0), 1);
    // Without its InhibRespawned event an inhibitor is back when the countdown ends: left out
    // of the next answer's summary, and shown at 0 (the panel drops it) once the time since
    // the answer carries it there.
    EXPECT_EQ(derive_match_summary(answer(events, 1300)).inhibitors.size(), 4u);
    EXPECT_EQ(shown(derive_match_summary(answer(events, 1290)), 1300, 10), 0);
    EXPECT_TRUE(derive_match_summary(answer(events, 1400)).inhibitors.empty());
}

TEST(MatchSummary, ObjectivesPerSideExactlyAsTheEventsSay) {
    const std::vector<GameEvent> events = {
        events::FirstBlood{200, "Foe"},
        events::HordeKill{370, "Jungle", false},
        events::HordeKill{372, "Jungle", false},
        events::HordeKill{375, "Foe", true},
        events::DragonKill{300, "Jungle", "Fire", false},
        events::DragonKill{630, "Foe", "Ocean", true},    // a type the panel does not know: its own text
        events::DragonKill{960, "Jungle", "Water", false},
        events::HeraldKill{840, "Jungle", true},
        events::TurretKilled{700, "Minion_T100L1S10N0300", "Turret_T2_L_03_A"},  // CHAOS's turret: ORDER's
        events::FirstBrick{700.001, "Minion_T100L1S10N0300"},
        events::TurretKilled{760, "Foe", "Turret_T1_C_05_A"},
        events::TurretKilled{820, "Mid", "Turret_TChaos_L1_P3_2760345018_1"},
        events::TurretKilled{830, "Jungle", "Turret_Unnamed"},  // no side in the name: the killer's
        events::BaronKill{1260, "Mid", false},
        events::DragonKill{1290, "Turret_T2_R_02_A", "Earth", false},  // a kill by a turret: its side
        events::DragonKill{1300, "SRU_Baron", "Air", false},          // no side at all: counted nowhere
        events::BaronKill{1500, "", false},
    };
    const MatchSummary s = derive_match_summary(answer(events, 1600));
    SideTally order;
    order.kills = 5;
    order.dragons = {{"Fire", false}, {"Water", false}};
    order.heralds = {1, 1};
    order.barons = {1, 0};
    order.grubs = {2, 0};
    order.turrets = 3;
    order.first_brick = true;
    SideTally chaos;
    chaos.kills = 4;
    chaos.dragons = {{"Ocean", true}, {"Earth", false}};
    chaos.grubs = {1, 1};
    chaos.turrets = 1;
    chaos.first_blood = true;
    EXPECT_EQ(s.order, order);
    EXPECT_EQ(s.chaos, chaos);
    EXPECT_EQ(s.rows, (MatchRows{true, true, true, true, true, true, true}));
}

TEST(MatchSummary, SoulOnTheFourthElementalDragon) {
    const auto dragons = [](std::vector<std::string> types) {
        std::vector<GameEvent> events;
        for (std::size_t i = 0; i < types.size(); ++i) {
            events.push_back(events::DragonKill{300.0 * static_cast<double>(i + 1), "Mid", types[i], false});
        }
        return derive_match_summary(answer(events, 3000)).order;
    };
    EXPECT_EQ(dragons({"Fire", "Water", "Earth"}).soul, std::nullopt);
    EXPECT_EQ(dragons({"Fire", "Water", "Chemtech", "Chemtech"}).soul, "Chemtech");
    EXPECT_EQ(dragons({"Fire", "Water", "Hextech", "Elder", "Hextech", "Elder"}).soul, "Hextech");
    EXPECT_EQ(dragons({"Fire", "Water", "Elder", "Earth"}).soul, std::nullopt);
    EXPECT_EQ(dragons({"Fire", "Water", "Earth", "Earth", "Elder"}).dragons.back().type, "Elder");
}

TEST(MatchSummary, ModesShowWhatApplies) {
    struct Case {
        const char* mode;
        MatchMode expected_mode;
        MatchRows rows;
    };
    const MatchRows all{true, true, true, true, true, true, true};
    const Case cases[] = {
        {"CLASSIC", MatchMode::SummonersRift, all},
        {"URF", MatchMode::SummonersRift, all},
        {"ARAM", MatchMode::Aram, {.kills = true, .turrets = true, .firsts = true}},
        {"CHERRY", MatchMode::Arena, {}},
        {"PRACTICETOOL", MatchMode::PracticeTool,
         {.dragons = true, .barons = true, .heralds = true, .grubs = true, .turrets = true}},
        // A mode the panel has no list for shows the rows that count something: here kills
        // (the players' scores) and the one turret.
        {"NEWMODE", MatchMode::Other, {.kills = true, .turrets = true}},
        {"", MatchMode::Other, {.kills = true, .turrets = true}},
    };
    const std::vector<GameEvent> events = {events::TurretKilled{700, "Mid", "Turret_T2_C_05_A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const MatchSummary s = derive_match_summary(answer(events, 800, c.mode));
        EXPECT_EQ(s.mode, c.expected_mode);
        EXPECT_EQ(s.rows, c.rows);
    }
}

TEST(MatchSummary, ArenaEliminationsShowNoCountdown) {
    LiveState live = answer({}, 300, "CHERRY");
    live.players[1] = dead(live.players[1], 0.0);
    live.players[2] = dead(live.players[2], 7.0);
    const MatchSummary s = derive_match_summary(live);
    ASSERT_EQ(s.deaths.size(), 2u);
    EXPECT_EQ(s.deaths[0].name, "Jungle");  // the answer's order: nobody comes back sooner
    EXPECT_EQ(s.deaths[0].back_at, std::nullopt);
    EXPECT_EQ(s.deaths[1].back_at, std::nullopt);
}

TEST(MatchSummary, JoinedLateCountsOnlyWhatTheAnswerHolds) {
    // A spectated game joined at 20:00: the fall of this inhibitor lies before the answer's
    // first event, so there is no countdown to show and none is made up.
    const std::vector<GameEvent> events = {
        events::InhibRespawningSoon{1250, "Barracks_T2_L1"},
        events::InhibRespawned{1280, "Barracks_T2_C1"},
        events::DragonKill{1260, "Foe", "Fire", false},
    };
    const MatchSummary s = derive_match_summary(answer(events, 1270));
    EXPECT_TRUE(s.inhibitors.empty());
    EXPECT_EQ(s.chaos.dragons.size(), 1u);
    EXPECT_FALSE(s.chaos.first_blood || s.order.first_blood);
}

TEST(MatchSummary, TimeStandsStillOnceTheGameHasEnded) {
    LiveState live = answer({events::InhibKilled{1700, "Mid", "Barracks_T2_L1"}, events::GameEnd{1800, "Win"}}, 1800);
    live.players[2] = dead(live.players[2], 20.0);
    const MatchSummary s = derive_match_summary(live);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(match_clock(s, 60.0), 1800.0);
    EXPECT_EQ(shown(s, s.deaths.at(0).back_at.value(), 60.0), 20);
    EXPECT_EQ(shown(s, s.inhibitors.at(0).back_at, 60.0), 200);
}

}  // namespace
}  // namespace lanewatch
