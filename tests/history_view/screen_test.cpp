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

}  // namespace
}  // namespace lanewatch::history
