/*
 * Draws the match history screen into a buffer and compares its rows as text: chart on top, then
 * the table with title and header, and the status on the last row. three_games() supplies the
 * input that most tests start from, render() draws it at a given size, and the tests change the
 * input or the size to see what moves. Paging height and the help text are checked without
 * drawing.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/history.hpp"
#include "views/screen.hpp"
#include "views/themes.hpp"

namespace lanewatch {
namespace {

using tui::Color;

// The second number of a column is the width it can grow to. The least widths and three gaps take
// 10 + 8 + 4 + 6 + 3 = 31 columns. Champion at 12 makes 35, which fits in 40; the date at 16 would
// make 41, so it grows only on a wider screen.
std::vector<HistoryColumn> columns() {
    return {{"Date", 10, false, 16, true}, {"Champion", 8, false, 12}, {"CS", 4, true}, {"CS/min", 6, true}};
}

HistoryScreenInput three_games() {
    HistoryScreenInput in;
    in.columns = columns();
    in.rows = {
        {{"2026-12-22 09:15", "Nunu & Willump", "212", "8.1"}, HistoryTone::Win},
        {{"2026-12-21 20:01", "Ahri", "150", ""}, HistoryTone::Loss},
        {{"2026-12-20 17:43", "Kai'Sa", "187", "7.1"}, HistoryTone::Plain},
    };
    in.figure = "CS/min";
    // The points are numbered from the oldest game, while the rows start with the newest: 1 is the
    // Kai'Sa game and 3 the Nunu game. Game 2 has an empty CS/min cell and so no point, and the
    // average at 3 is (7.1 + 8.1) / 2 = 7.6.
    in.values = {{1, 7.1}, {3, 8.1}};
    in.average = {{1, 7.1}, {3, 7.6}};
    in.total_rows = 3;
    in.games = 3;
    in.status = "/h/history.jsonl — 3 games";
    return in;
}

tui::Buffer render(const HistoryScreenInput& in, std::uint16_t width, std::uint16_t height) {
    tui::Buffer buf({0, 0, width, height});
    render_history(buf, buf.area(), in, test::kDefaultPalette);
    return buf;
}

TEST(HistoryView, ChartTableAndStatus) {
    const tui::Buffer buf = render(three_games(), 40, 20);
    const auto lines = buf.lines();
    EXPECT_EQ(lines[0], "┌ CS/min per game ─────────────────────┐");
    EXPECT_TRUE(test::contains(buf, "10-game average"));
    // Below the chart: the title, the header and the rows, newest first; at 40 columns the
    // champion widens, the date keeps its day only; an empty cell shows a dash.
    EXPECT_EQ(lines[8], "Games (3), newest first                 ");
    EXPECT_EQ(lines[9], "Date       Champion       CS CS/min     ");
    EXPECT_EQ(lines[10], "2026-12-22 Nunu & Willu  212    8.1     ");
    EXPECT_EQ(lines[11], "2026-12-21 Ahri          150      —     ");
    EXPECT_EQ(lines[12], "2026-12-20 Kai'Sa        187    7.1     ");
    EXPECT_EQ(lines[19], "/h/history.jsonl — 3 games              ");
    const auto win = test::find(buf, "2026-12-22");
    const auto loss = test::find(buf, "2026-12-21");
    // Both results are dereferenced below, so the test has to stop here if either row is not
    // found.
    ASSERT_TRUE(win && loss);
    EXPECT_EQ(test::style_at(buf, win->x, win->y).fg, Color::Green);
    EXPECT_EQ(test::style_at(buf, loss->x, loss->y).fg, Color::Red);
}

TEST(HistoryView, WideScreenShowsTheTimeOfDay) {
    const tui::Buffer buf = render(three_games(), 60, 20);
    // The blank at the end is part of the check: even with room to spare the champion stays at 12
    // columns, and "Nunu & Willump" is still cut.
    EXPECT_TRUE(test::contains(buf, "2026-12-22 09:15 Nunu & Willu "));
}

TEST(HistoryView, ScrolledTableStartsAtItsFirstRow) {
    HistoryScreenInput in = three_games();
    // The caller scrolls by passing only the rows from the first visible one on. The totals stay
    // at 3, so the title still counts all the games.
    in.rows.erase(in.rows.begin(), in.rows.begin() + 2);
    const auto lines = render(in, 40, 20).lines();
    EXPECT_EQ(lines[8], "Games (3), newest first                 ");
    EXPECT_EQ(lines[10], "2026-12-20 Kai'Sa        187    7.1     ");
    EXPECT_EQ(lines[11], std::string(40, ' '));
}

TEST(HistoryView, EmptyHistoryShowsWhereItIsKept) {
    // With no rows or points the text takes the place of both chart and table, in one box that
    // reaches down to the status row.
    HistoryScreenInput in;
    in.empty_text = {"No matches recorded yet.", "  /h/history.jsonl"};
    in.status = "/h/history.jsonl — 0 games";
    const auto lines = render(in, 40, 8).lines();
    EXPECT_EQ(lines[0], "┌ Match history ───────────────────────┐");
    EXPECT_EQ(lines[1], "│No matches recorded yet.              │");
    EXPECT_EQ(lines[2], "│  /h/history.jsonl                    │");
    EXPECT_EQ(lines[7], "/h/history.jsonl — 0 games              ");
}

TEST(HistoryView, TableHeightForPaging) {
    EXPECT_EQ(history_table_height(24), 11u);  // 24 rows: chart 10, title, header, status
    // Even a screen with no room for the table reports one row, so paging by this height always
    // moves.
    EXPECT_GE(history_table_height(3), 1u);
}

TEST(HistoryView, HelpSaysWhereTheFileIs) {
    const auto help = history_help("/home/a/.local/share/lanewatch/history.jsonl");
    EXPECT_EQ(help.title, " Keys: match history ");
    EXPECT_NE(std::find(help.notes.begin(), help.notes.end(),
                        "History file: /home/a/.local/share/lanewatch/history.jsonl"),
              help.notes.end());
    EXPECT_EQ(help.notes.back(), "properties are trademarks or registered trademarks of Riot Games, Inc.");
}

}  // namespace
}  // namespace lanewatch
