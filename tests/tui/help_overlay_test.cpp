/*
 * Renders the help box into buffers prefilled with x and checks the text and styles that come out,
 * at three sizes: with room to spare, too small for the rows, and short of room for blank lines.
 * The prefill marks what the box left alone, so wrong placement or an uncleared inside shows up in
 * the comparison.
 */
#include "tui/widgets/help_overlay.hpp"

#include <gtest/gtest.h>

#include "views/screen.hpp"

namespace lanewatch::tui {
namespace {

using test::filled;

TEST(HelpOverlay, CentredBoxWithAlignedKeysNotesAndHint) {
    Buffer buf = filled(40, 12);
    // The hint is the longest line and sets the width: 33 characters plus a space and a border on
    // both sides make 37. Of the 3 spare columns, 1 goes left and 2 right.
    const HelpContent content{" Keys ", {{"q", "quit"}, {"PgUp", "older", false}}, {"A note."}};
    render_help_overlay(buf, buf.area(), content);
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
    EXPECT_EQ(test::style_at(buf, 3, 3), fg(Color::Yellow).with_bold());
    EXPECT_EQ(test::style_at(buf, 9, 3), Style{});  // cleared, not red underneath
    // A key that does nothing now is dimmed, key and text.
    EXPECT_EQ(test::style_at(buf, 3, 4), fg(Color::DarkGray));
    EXPECT_EQ(test::style_at(buf, 9, 4), fg(Color::DarkGray));
}

TEST(HelpOverlay, TooSmallAScreenCutsLinesAndKeepsTheHint) {
    Buffer buf = filled(20, 6);
    // Four rows fit between the borders: a, b, c and the hint, so d is dropped. Text gets 20 - 4 =
    // 16 columns, where the hint is cut.
    const HelpContent content{" Keys ", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "a rather long description"}}, {}};
    render_help_overlay(buf, buf.area(), content);
    const auto lines = buf.lines();
    EXPECT_EQ(lines[0], "┌ Keys ────────────┐");
    EXPECT_EQ(lines[1], "│ a  1             │");
    EXPECT_EQ(lines[3], "│ c  3             │");
    EXPECT_EQ(lines[4], "│ Press any key to │");
    EXPECT_EQ(lines[5], "└──────────────────┘");
}

// Short of room, the blank lines go before any text does.
TEST(HelpOverlay, ShortOfRoomTheBlankLinesGoFirst) {
    Buffer buf = filled(40, 7);
    // Five inner rows must hold four lines of text, so at most one blank line can stay.
    const HelpContent content{" Keys ", {{"q", "quit"}}, {"A note.", "", "Another."}};
    render_help_overlay(buf, buf.area(), content);
    EXPECT_TRUE(test::contains(buf, "q  quit"));
    EXPECT_TRUE(test::contains(buf, "A note."));
    EXPECT_TRUE(test::contains(buf, "Another."));
    EXPECT_TRUE(test::contains(buf, HELP_CLOSE_HINT));
    EXPECT_TRUE(test::box_lines_whole(buf));
}

}  // namespace
}  // namespace lanewatch::tui
