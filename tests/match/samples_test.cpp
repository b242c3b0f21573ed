/*
 * Checks how CS samples are collected while a match is polled. choose_cs first picks between the
 * API value and a recent screen reading; update_cs_history then trims the player's history,
 * appends the chosen value if it rose, and works out the best rate again. The lane opponent's
 * history is kept in the same call but by its own rules: it is found among the listed players and
 * never trimmed. The tests hold this state in a small struct and pass a fixed time, so no result
 * depends on the real clock.
 */
#include "match/samples.hpp"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../app/players.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An hour past the clock's epoch, so that subtracting the age of a reading never gives a time
// before the epoch.
const Clock::time_point kNow = Clock::time_point{} + 1h;

using test::player;

// What the loop keeps of the CS samples, under the loop's names.
struct Histories {
    std::vector<CsSample> cs_history;
    std::vector<CsSample> opponent_cs_history;
    double max_cs_per_min = 0.0;
    std::optional<LiveState> live;
    std::optional<OcrReading> ocr;
};

void update_cs_history(Histories& h, Clock::time_point now) {
    // The histories and the best rate are passed by reference and updated in place. Without live
    // data the call is skipped and they stay as they are, which the last test relies on.
    if (h.live) lanewatch::update_cs_history(h.cs_history, h.opponent_cs_history, h.max_cs_per_min, *h.live, h.ocr, now);
}

// With the default empty player list the active player cannot be found, so such a state adds
// nothing to the opponent's history.
LiveState live_at(double seconds, std::int64_t api_cs, std::vector<LivePlayer> players = {}) {
    LiveState live;
    live.active_name = "Me#EUW";
    live.players = std::move(players);
    live.game_time = seconds;
    live.active_cs = api_cs;
    live.phase = GamePhase::InProgress;
    return live;
}

std::vector<std::int64_t> cs_values(const std::vector<CsSample>& history) {
    std::vector<std::int64_t> out;
    for (const auto& s : history) out.push_back(s.cs);
    return out;
}

std::vector<CsSample> history_of(std::initializer_list<std::pair<double, std::int64_t>> points) {
    std::vector<CsSample> out;
    // The rate is derived from the other two values, {2, 45} giving 22.5 per minute, so the minute
    // must not be 0.
    for (auto [minute, cs] : points) out.push_back({minute, static_cast<double>(cs) / minute, cs});
    return out;
}

// ---- the choice between the screen reading and the API value ----

struct ChoiceCase {
    const char* name;
    std::int64_t api;
    std::optional<std::uint64_t> reading;
    // How long before kNow the reading was taken.
    Clock::duration age;
    std::int64_t cs;
    CsSource source;
};

// A reading wins if it is less than 10 whole seconds old and lies between 20 below and 30 above
// the API value, both ends included. For an API value of 100 that means 80 to 130. The age is cut
// to whole seconds, so 9.9 s still passes. In the last row, adding 30 to the API value would
// overflow a signed 64-bit integer, so the comparison must avoid that sum.
TEST(ChooseCs, PrefersAFreshPlausibleReading) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const ChoiceCase cases[] = {
        {"no reading", 40, std::nullopt, 0s, 40, CsSource::Api},
        {"0 within 20 below 15", 15, 0, 0s, 0, CsSource::Ocr},
        {"0 more than 20 below 25", 25, 0, 0s, 25, CsSource::Api},
        {"exactly 20 below", 100, 80, 0s, 80, CsSource::Ocr},
        {"21 below", 100, 79, 0s, 100, CsSource::Api},
        {"exactly 30 above", 100, 130, 0s, 130, CsSource::Ocr},
        {"31 above", 100, 131, 0s, 100, CsSource::Api},
        {"9.9 s counts as 9 whole seconds", 100, 105, 9900ms, 105, CsSource::Ocr},
        {"10 s old", 100, 105, 10s, 100, CsSource::Api},
        {"api near the top of the range", kMax, 999, 0s, kMax, CsSource::Api},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OcrReading> ocr;
        if (c.reading) ocr = OcrReading{kNow - c.age, *c.reading};
        const CsChoice choice = choose_cs(c.api, ocr, kNow);
        EXPECT_EQ(choice.cs, c.cs);
        EXPECT_EQ(choice.source, c.source);
    }
}

// ---- the player's history ----

TEST(UpdateCsHistory, RecordsNothingInTheFirstHalfMinute) {
    Histories app;
    app.live = live_at(25, 3);
    update_cs_history(app, kNow);
    app.live = live_at(30, 3);  // minute 0.5 exactly is still too early
    update_cs_history(app, kNow);
    EXPECT_TRUE(app.cs_history.empty());
    EXPECT_EQ(app.max_cs_per_min, 0.0);

    // The first sample is taken even at 0 CS, unlike the opponent's, whose history does not start
    // with a 0.
    app.live = live_at(31, 0);
    update_cs_history(app, kNow);
    ASSERT_EQ(app.cs_history.size(), 1u);
    EXPECT_DOUBLE_EQ(app.cs_history[0].minute, 31.0 / 60.0);
    EXPECT_EQ(app.cs_history[0].cs_per_min, 0.0);
    EXPECT_EQ(app.cs_history[0].cs, 0);
}

struct HistoryCase {
    const char* name;
    std::vector<CsSample> before;
    // The CS the API reports in this poll; no screen reading is set, so it is also the chosen
    // value.
    std::int64_t current;
    std::vector<std::int64_t> after;
};

// Trimming comes before the append, and the order matters. With 40, 70, 90 and a current 50,
// everything above 65 goes first, then 50 is a rise over 40 and is added. Compared with the old
// last value of 90 it would have looked like a drop and been lost.
TEST(UpdateCsHistory, AppendsOnARiseAndTrimsSamplesFarAbove) {
    const HistoryCase cases[] = {
        {"rise appends", history_of({{1, 10}}), 12, {10, 12}},
        {"same CS is not appended", history_of({{1, 10}}), 10, {10}},
        {"small drop is ignored", history_of({{1, 40}, {2, 45}}), 44, {40, 45}},
        {"more than 15 above is removed", history_of({{1, 40}, {2, 45}, {3, 60}}), 44, {40, 45}},
        {"exactly 15 above stays", history_of({{1, 40}, {2, 59}}), 44, {40, 59}},
        {"trim then append", history_of({{1, 40}, {2, 70}, {3, 90}}), 50, {40, 50}},
        {"everything trimmed, then appended", history_of({{1, 80}, {2, 90}}), 20, {20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Histories app;
        app.cs_history = c.before;
        app.live = live_at(240, c.current);
        update_cs_history(app, kNow);
        EXPECT_EQ(cs_values(app.cs_history), c.after);
    }
}

TEST(UpdateCsHistory, RecomputesTheBestRateFromTheRemainingSamples) {
    Histories app;
    // With 44 as the current CS the limit is 59, so the samples of 60 and 61 are removed and the
    // best rate left is the 40 of the first minute.
    app.cs_history = history_of({{1.0, 40}, {2.0, 45}, {2.5, 60}});  // 40, 22.5, 24 per minute
    app.cs_history.push_back({3.0, std::numeric_limits<double>::quiet_NaN(), 61});
    app.max_cs_per_min = 99.0;  // stale figure from before
    app.live = live_at(240, 44);
    update_cs_history(app, kNow);
    EXPECT_EQ(cs_values(app.cs_history), (std::vector<std::int64_t>{40, 45}));
    EXPECT_DOUBLE_EQ(app.max_cs_per_min, 40.0);

    // Here the NaN sample stays, since 61 is neither above the limit nor a rise. It must not
    // become the best rate, which falls back to 0.
    Histories nan_only;
    nan_only.cs_history.push_back({3.0, std::numeric_limits<double>::quiet_NaN(), 61});
    nan_only.live = live_at(240, 61);
    update_cs_history(nan_only, kNow);
    EXPECT_EQ(nan_only.max_cs_per_min, 0.0);
}

TEST(UpdateCsHistory, SamplesTheScreenReadingWhenItIsChosen) {
    Histories app;
    app.live = live_at(120, 20);
    // 27 is 7 above the API's 20 and one second old, so it is chosen. At 120 s it gives 27 / 2 =
    // 13.5 per minute.
    app.ocr = OcrReading{kNow - 1s, 27};
    update_cs_history(app, kNow);
    ASSERT_EQ(app.cs_history.size(), 1u);
    EXPECT_EQ(app.cs_history[0].cs, 27);
    EXPECT_DOUBLE_EQ(app.cs_history[0].cs_per_min, 13.5);
}

// ---- the lane opponent's history ----

struct OpponentCase {
    const char* name;
    std::vector<LivePlayer> players;
    // CS values the opponent's history holds before the call; the test gives them made-up minutes
    // and a rate of 0, as only the CS values are compared.
    std::vector<std::int64_t> before;
    std::vector<std::int64_t> after;
};

// The opponent is the first listed player of another team whose position equals the active
// player's. Names and lanes are compared byte for byte, but the jungle is recognised in any case
// and has no opponent, and neither has an empty position. A drop from 40 to 1 leaves the history
// alone, where the player's own would be trimmed.
TEST(UpdateCsHistory, TracksTheLaneOpponent) {
    const auto me_mid = player("Me#EUW", "ORDER", "MIDDLE", 30);
    const OpponentCase cases[] = {
        {"first player of the other team in the same lane",
         {me_mid, player("Ally", "ORDER", "MIDDLE", 50), player("Opp", "CHAOS", "MIDDLE", 33),
          player("Opp2", "CHAOS", "MIDDLE", 70)},
         {},
         {33}},
        {"opponent with 0 CS is not recorded first", {me_mid, player("Opp", "CHAOS", "MIDDLE", 0)}, {}, {}},
        {"rise appends", {me_mid, player("Opp", "CHAOS", "MIDDLE", 12)}, {10}, {10, 12}},
        {"drop is never trimmed", {me_mid, player("Opp", "CHAOS", "MIDDLE", 1)}, {10, 40}, {10, 40}},
        {"lane compared byte for byte", {me_mid, player("Opp", "CHAOS", "Middle", 33)}, {}, {}},
        {"jungler has no opponent",
         {player("Me#EUW", "ORDER", "JUNGLE", 30), player("Opp", "CHAOS", "JUNGLE", 33)},
         {},
         {}},
        {"jungle in any case",
         {player("Me#EUW", "ORDER", "jUnGlE", 30), player("Opp", "CHAOS", "jUnGlE", 33)},
         {},
         {}},
        {"no position", {player("Me#EUW", "ORDER", "", 30), player("Opp", "CHAOS", "", 33)}, {}, {}},
        {"active player not listed", {player("me#euw", "ORDER", "MIDDLE", 30), player("Opp", "CHAOS", "MIDDLE", 33)},
         {}, {}},
        {"nobody in that lane", {me_mid, player("Opp", "CHAOS", "TOP", 33)}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Histories app;
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            app.opponent_cs_history.push_back({1.0 + static_cast<double>(i), 0.0, c.before[i]});
        }
        // The player's own CS is the same 30 in each row, so differences between the results come
        // from the player list and the earlier samples.
        app.live = live_at(300, 30, c.players);
        update_cs_history(app, kNow);
        EXPECT_EQ(cs_values(app.opponent_cs_history), c.after);
    }
}

TEST(UpdateCsHistory, OpponentSampleIsRatePerMinute) {
    Histories app;
    app.live = live_at(300, 30, {player("Me#EUW", "ORDER", "TOP", 30), player("Opp", "CHAOS", "TOP", 35)});
    update_cs_history(app, kNow);
    ASSERT_EQ(app.opponent_cs_history.size(), 1u);
    // 300 s is minute 5, and 35 / 5 gives 7 per minute. These values are exact in binary, so the
    // whole sample can be compared for equality.
    EXPECT_EQ(app.opponent_cs_history[0], (CsSample{5.0, 7.0, 35}));
}

// Losing the live data must not wipe what was collected: both the samples and the best rate
// survive the call.
TEST(UpdateCsHistory, WithoutLiveDataNothingChanges) {
    Histories app;
    app.cs_history = history_of({{1, 10}});
    app.max_cs_per_min = 10;
    update_cs_history(app, kNow);
    EXPECT_EQ(cs_values(app.cs_history), (std::vector<std::int64_t>{10}));
    EXPECT_EQ(app.max_cs_per_min, 10);
}

}  // namespace
}  // namespace lanewatch
