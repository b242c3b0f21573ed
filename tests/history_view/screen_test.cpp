#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "history_view/run_history.hpp"
#include "views/screen.hpp"

namespace lanewatch::history {
namespace {

HistoryFile games(int count) {
    HistoryFile file;
    for (int i = 0; i < count; ++i) {
        Record r;
        r.ended_at = "2026-12-" + std::to_string(10 + i % 18) + "T17:43:52Z";
        r.length_s = 1500;
        r.game_mode = "CLASSIC";
        r.champion = "Ahri";
        r.role = "MIDDLE";
        r.result = MatchResult::Win;
        r.cs = 150 + i;
        r.cs_per_min = r.cs / 25.0;
        r.cs_at_10 = 60;
        file.records.push_back(r);
    }
    return file;
}

tui::Event press(char32_t c) {
    tui::KeyEvent key;
    key.code = tui::KeyEvent::Code::Char;
    key.ch = c;
    return key;
}

// The keys of the history screen and its help come from one table; the scroll keys are
// dimmed while every game fits.
TEST(HistoryScreen, KeysAndTheirHelp) {
    const std::string path = "/home/a/.local/share/lanewatch/history.jsonl";
    for (const int count : {3, 60}) {
        SCOPED_TRACE(count);
        const HistoryFile file = games(count);
        HistoryScreen screen(file, path, {}, theme_palette("default"));
        tui::ScreenLoop loop(screen);
        tui::Buffer buf = test::filled(100, 40);
        loop.draw(buf);
        EXPECT_TRUE(test::contains(buf, "CS/min per game"));
        loop.handle(press(U'c'));
        buf = test::filled(100, 40);
        loop.draw(buf);
        EXPECT_TRUE(test::contains(buf, "CS@10 per game"));

        ASSERT_EQ(loop.handle(press(U'?')), tui::KeyOutcome::Continue);
        buf = test::filled(100, 40);
        loop.draw(buf);
        for (const char* text : {" Keys: match history ", "chart figure: CS/min, CS@10, CS@15", "quit",
                                 "show this help", "History file: /home/a/.local", "vs Opp:"}) {
            EXPECT_TRUE(test::contains(buf, text)) << text;
        }
        // The scroll keys only while there is something to scroll.
        EXPECT_EQ(test::contains(buf, "Up/Down"), count == 60);
        EXPECT_EQ(test::cells_text(buf, 100 - 14, 39, 14), "q quit  ? keys");
        EXPECT_TRUE(test::box_lines_whole(buf));
        loop.handle(press(U'x'));
        EXPECT_EQ(loop.handle(press(U'q')), tui::KeyOutcome::Quit);
    }
}

// "b" goes from the games to the figures by champion, role and lane opponent, and back; the
// chart says which games it shows.
TEST(HistoryScreen, TheFiguresTableAndTheChartsGames) {
    HistoryFile file = games(4);
    file.records[0].result = MatchResult::Unfinished;
    file.records[3].game_mode = "ARAM";  // in the table, not in the chart or the figures
    const std::string path = "h";
    HistoryScreen screen(file, path, {.champion = "ahri"}, theme_palette("default"));
    tui::ScreenLoop loop(screen);
    const auto screen_after = [&](std::optional<char32_t> key) {
        if (key) loop.handle(press(*key));
        tui::Buffer buf = test::filled(140, 30);
        loop.draw(buf);
        return buf;
    };
    tui::Buffer buf = screen_after(std::nullopt);
    EXPECT_TRUE(test::contains(buf, " CS/min per game — Classic, ahri "));
    EXPECT_TRUE(test::contains(buf, "Games (4), newest first"));
    EXPECT_TRUE(test::contains(buf, "ARAM"));

    buf = screen_after(U'b');
    EXPECT_TRUE(test::contains(buf, "Figures by champion — Finished Classic games only; 1 unfinished or without a "
                                    "result left out"));
    for (const char* text : {"Champion", "vs Opp@10", "Ahri", "100%", "60"}) EXPECT_TRUE(test::contains(buf, text)) << text;
    EXPECT_FALSE(test::contains(buf, "ARAM"));
    EXPECT_TRUE(test::contains(buf, " CS/min per game — Classic, ahri "));  // the chart stays

    buf = screen_after(U'b');
    EXPECT_TRUE(test::contains(buf, "Figures by role"));
    EXPECT_TRUE(test::contains(buf, "Mid"));
    buf = screen_after(U'b');
    EXPECT_TRUE(test::contains(buf, "No figures by lane opponent — Finished Classic games only; 1 unfinished or "
                                    "without a result left out; 2 without a lane opponent left out"));
    buf = screen_after(U'b');
    EXPECT_TRUE(test::contains(buf, "Games (4), newest first"));

    screen_after(U'?');
    buf = screen_after(std::nullopt);
    EXPECT_TRUE(test::contains(buf, "table: games, figures by champion / role / lane opponent"));
}

// At 80 columns the table holds CS@10 against the maximum and the difference at 10; the spare
// columns come in as the screen widens, before the names do.
TEST(HistoryScreen, SpareColumnsComeInAsTheScreenWidens) {
    HistoryFile file = games(3);
    file.records.back().api_cs_at_10 = 60;
    file.records.back().opponent_cs_at_10 = 50;
    const struct {
        std::uint16_t width;
        bool cs_at_15, vs_opp;
    } cases[] = {{80, false, false}, {88, true, false}, {95, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string path = "h";
        HistoryScreen screen(file, path, {}, theme_palette("default"));
        tui::ScreenLoop loop(screen);
        tui::Buffer buf = test::filled(c.width, 30);
        loop.draw(buf);
        EXPECT_TRUE(test::contains(buf, "60/107"));
        EXPECT_TRUE(test::contains(buf, "vs@10: the API's CS, in steps of 10"));  // the newest row has one
        EXPECT_TRUE(test::contains(buf, "vs@10"));
        EXPECT_EQ(test::contains(buf, "CS@15"), c.cs_at_15);
        EXPECT_EQ(test::contains(buf, "vs Opp"), c.vs_opp);
    }
}

}  // namespace
}  // namespace lanewatch::history
