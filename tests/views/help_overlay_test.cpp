/*
 * Draws help boxes onto a screen already full of red text and reads the cells back: a small box
 * cell by cell, a box too big for its screen, then the help of the dashboard, waiting and preview
 * screens at 80x24. Each test goes the same way, from filled() through render_help_overlay() to
 * the checks, and no state passes between them. The last test takes its content from the functions
 * that build the real help, so a change to their wording must be matched here.
 */
#include <gtest/gtest.h>

#include "views/help_overlay.hpp"
#include "views/help_screens.hpp"
#include "views/screen.hpp"

namespace lanewatch {
namespace {

// A screen full of "x", so what the box leaves alone shows.
tui::Buffer filled(std::uint16_t width, std::uint16_t height) {
    tui::Buffer buf({0, 0, width, height});
    // The colour matters as much as the letter: a box that blanked the text but kept the old style
    // would pass the text comparison and fail the style check.
    for (std::uint16_t y = 0; y < height; ++y) buf.set_string(0, y, std::string(width, 'x'), tui::fg(tui::Color::Red));
    return buf;
}

TEST(HelpOverlay, CentredBoxWithAlignedKeysNotesAndHint) {
    tui::Buffer buf = filled(40, 12);
    // The key column is as wide as its longest key, here PgUp with 4, and two blanks follow, so
    // both descriptions start in the same column.
    const HelpContent content{" Keys ", {{"q", "quit"}, {"PgUp", "older"}}, {"A note."}};
    render_help_overlay(buf, buf.area(), content);
    // The hint is the longest line with 33 columns; a blank and a border on each side make the box
    // 37 wide. Of the 3 columns left over, 1 goes to the left and 2 to the right. The box is 8
    // rows high, which leaves 2 above and 2 below.
    const std::vector<std::string> expected = {
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        "x┌ Keys ─────────────────────────────┐xx",
        "x│ q     quit                        │xx",
        "x│ PgUp  older                       │xx",
        "x│                                   │xx",
        "x│ A note.                           │xx",
        "x│                                   │xx",
        "x│ Press any key to close this help. │xx",
        "x└───────────────────────────────────┘xx",
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
    };
    EXPECT_EQ(buf.lines(), expected);
    // Column 3 holds the q, after one x, the border and a blank. Its description starts at column
    // 9, which is 3 + 4 for the key column + 2 for the gap.
    EXPECT_EQ(test::style_at(buf, 3, 3), tui::fg(tui::Color::Yellow).with_bold());
    EXPECT_EQ(test::style_at(buf, 9, 3), tui::Style{});  // cleared, not red underneath
}

TEST(HelpOverlay, TooSmallAScreenCutsLinesAndKeepsTheHint) {
    tui::Buffer buf = filled(20, 6);
    const HelpContent content{" Keys ", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "a rather long description"}}, {}};
    // Four keys and the hint need at least 5 rows, but the borders leave 4, so key d gives way to
    // the hint. Across, 16 of the 20 columns hold text, exactly the length of "Press any key to".
    render_help_overlay(buf, buf.area(), content);
    const auto lines = buf.lines();
    EXPECT_EQ(lines[0], "┌ Keys ────────────┐");
    EXPECT_EQ(lines[1], "│ a  1             │");
    EXPECT_EQ(lines[3], "│ c  3             │");
    EXPECT_EQ(lines[4], "│ Press any key to │");
    EXPECT_EQ(lines[5], "└──────────────────┘");
}

TEST(HelpScreens, EveryScreenFitsAt80x24AndSaysWhatItMust) {
    const std::vector<PanelSwitch> panels = {{"1", "CS panel", true}, {"2", "events panel", false},
                                             {"3", "summoners table", false}, {"4", "match panel", false}};
    // The path is 62 columns long. Behind "Settings: " it makes 72 and fits a box on an 80-column
    // screen; behind "Settings (ignored): " it makes 82 and does not.
    const std::string config = "C:\\Users\\Bj\u00f6rn Andersson\\AppData\\Roaming\\lanewatch\\config.toml";
    struct Case {
        HelpContent content;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {dashboard_help(panels, config),
         {"q      quit", "1      show or hide the CS panel", "?, F1  show this help",
          "Hidden now: the events panel (press 2), the summoners table (press 3),", "  the match panel (press 4).", "CS (OCR): read off",
          "CS (API): from the game client", "Settings: " + config, "lanewatch --check-config"}},
        {dashboard_help({{"1", "CS panel", true}}, ""), {"All panels are shown now.", "no configuration folder"}},
        {waiting_help(panels, config), {"port 2999 only during a match", "Hidden: the events panel (press 2)"}},
        // Too long for one line with the label: the path goes below it.
        {dashboard_help(panels, config, true), {"Settings (ignored):", "  " + config, "lanewatch --check-config"}},
        {waiting_help(panels, "/home/me/.config/lanewatch/config.toml", true),
         {"Settings (ignored): /home/me/.config/lanewatch/config.toml"}},
        {preview_help(), {"4          show or hide the match panel", "PgUp/PgDn  one page newer / older", "Home/End   the newest / the oldest", "q, Esc"}},
    };
    for (const Case& c : cases) {
        tui::Buffer buf = filled(80, 24);
        render_help_overlay(buf, buf.area(), c.content);
        for (const std::string& text : c.texts) EXPECT_TRUE(test::contains(buf, text)) << text;
        EXPECT_TRUE(test::contains(buf, HELP_CLOSE_HINT));
        // Nothing cut: each line's end is inside the box, whose right border is whole.
        const auto top = test::find(buf, "┌");
        // An ASSERT, because top is dereferenced next; with an EXPECT the test would run on into
        // an empty result.
        ASSERT_TRUE(top);
        std::uint16_t right = top->x;
        while (buf.at(right, top->y).symbol() != "┐") ++right;
        for (std::uint16_t y = top->y + 1; buf.at(top->x, y).symbol() != "└"; ++y) {
            EXPECT_EQ(buf.at(right, y).symbol(), "│") << y;
            EXPECT_EQ(buf.at(static_cast<std::uint16_t>(right - 1), y).symbol(), " ") << y;
        }
    }
}

}  // namespace
}  // namespace lanewatch
