// A whole match replayed as the game client answers it, poll after poll, through the loop:
// it ends in exactly one record with the match's own figures.

#include <gtest/gtest.h>

#include <chrono>

#include "app/loop.hpp"
#include "demo_match.hpp"
#include "live_client/convert.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;

TEST(HistoryReplay, AWholeMatchEndsInOneRecord) {
    const demo::DemoMatch match({.seed = 2999, .length_seconds = 25 * 60.0});
    AppChannels w = make_app_channels();
    App app;
    MatchTracking tracking;
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    int records = 0;
    std::optional<history::Record> record;
    const auto poll = [&](std::optional<LiveState> live) {
        w.live.send(std::move(live));
        update_app(app, w.loop, tracking, now += 5s);
        if (app.finished_match) {
            ++records;
            record = std::move(app.finished_match);
            app.finished_match.reset();
        }
    };
    std::int64_t api_cs_at_10 = -1;
    // Loading, the match every 5 s of game time, the end screen for a while, then no game.
    for (double t = 0.0; t <= match.length_seconds() + 20; t += 5.0) {
        auto live = convert_live(match.answer(t));
        ASSERT_TRUE(live.has_value()) << t;
        if (t <= 600.0) api_cs_at_10 = live->active_cs;
        poll(std::move(live));
    }
    EXPECT_EQ(records, 0);
    for (int i = 0; i < 3; ++i) poll(std::nullopt);
    ASSERT_EQ(records, 1);

    const LiveState last = *convert_live(match.answer(match.length_seconds()));
    EXPECT_EQ(record->result, history::MatchResult::Win);
    EXPECT_EQ(record->length_s, match.length_seconds());
    EXPECT_EQ(record->game_mode, "CLASSIC");
    EXPECT_EQ(record->map, 11);
    EXPECT_EQ(record->player, "Lanewatcher#EUW");
    EXPECT_EQ(record->champion, "Ahri");
    EXPECT_EQ(record->role, "MIDDLE");
    EXPECT_EQ(record->opponent_champion, "Syndra");
    EXPECT_EQ(record->cs, last.active_cs);
    EXPECT_EQ(record->cs_source, "api");
    EXPECT_EQ(record->cs_at_10, api_cs_at_10);
    EXPECT_TRUE(record->cs_at_20.has_value());
    EXPECT_EQ(record->screen_share, 0.0);  // no screen reading in this replay
    EXPECT_EQ(record->curve.size(), 50u);
    EXPECT_EQ(record->curve.back().cs, last.active_cs);
    EXPECT_NEAR(record->cs_per_min, static_cast<double>(last.active_cs) / 25.0, 0.05);
}

}  // namespace
}  // namespace lanewatch
