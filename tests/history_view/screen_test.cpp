#include <gtest/gtest.h>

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
        HistoryScreen screen(file, path, {});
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
        for (const char* text : {" Keys: match history ", "Up/Down    one game newer / older",
                                 "PgUp/PgDn  one page newer / older", "Home/End   the newest / the oldest game",
                                 "c          chart figure: CS/min, CS@10, CS@15", "q, Esc     quit",
                                 "?, F1      show this help", "History file: /home/a/.local"}) {
            EXPECT_TRUE(test::contains(buf, text)) << text;
        }
        const auto up = test::find(buf, "Up/Down");
        ASSERT_TRUE(up);
        EXPECT_EQ(test::style_at(buf, up->x, up->y) == tui::fg(tui::Color::DarkGray), count == 3);
        EXPECT_TRUE(test::box_lines_whole(buf));
        loop.handle(press(U'x'));
        EXPECT_EQ(loop.handle(press(U'q')), tui::KeyOutcome::Quit);
    }
}

// At 80 columns the table holds CS@10 against the maximum and the difference at 10; the spare
// columns come in as the screen widens, before the names do.
TEST(HistoryScreen, SpareColumnsComeInAsTheScreenWidens) {
    const HistoryFile file = games(3);
    const struct {
        std::uint16_t width;
        bool cs_at_15, vs_opp;
    } cases[] = {{80, false, false}, {88, true, false}, {95, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        HistoryScreen screen(file, "h", {});
        tui::ScreenLoop loop(screen);
        tui::Buffer buf = test::filled(c.width, 30);
        loop.draw(buf);
        EXPECT_TRUE(test::contains(buf, "60/107"));
        EXPECT_TRUE(test::contains(buf, "vs@10"));
        EXPECT_EQ(test::contains(buf, "CS@15"), c.cs_at_15);
        EXPECT_EQ(test::contains(buf, "vs Opp"), c.vs_opp);
    }
}

}  // namespace
}  // namespace lanewatch::history
