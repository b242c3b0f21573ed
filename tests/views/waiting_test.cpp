/*
 * Checks the waiting screen cell by cell: its box, its centred message, the spinner frame chosen
 * by the tick, and drawing in an area that does not start at the buffer's corner.
 */
#include <gtest/gtest.h>

#include "views/screen.hpp"
#include "views/themes.hpp"
#include "views/waiting.hpp"

namespace lanewatch {
namespace {

// Takes a string because "─" is several bytes in UTF-8, which std::string(n, c) cannot repeat.
std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

TEST(Waiting, BoxFillsTheAreaWithTitleAndTextOnFirstInnerRow) {
    tui::Buffer buf({0, 0, 40, 5});
    render_waiting(buf, buf.area(), 0, test::kDefaultPalette);
    const auto lines = buf.lines();
    ASSERT_EQ(lines.size(), 5u);
    // The corner and title take 12 columns, so 27 dashes and the right corner make 40. On the next
    // row the 30-column message leaves 4 blanks on both sides of the 38 inside.
    EXPECT_EQ(lines[0], "┌ lanewatch " + repeat("─", 27) + "┐");
    EXPECT_EQ(lines[1], "│    ⠋ Waiting for game to start...    │");
    EXPECT_EQ(lines[2], "│" + std::string(38, ' ') + "│");
    EXPECT_EQ(lines[3], "│" + std::string(38, ' ') + "│");
    EXPECT_EQ(lines[4], "└" + repeat("─", 38) + "┘");
    // Everything is in the default style: no colour anywhere.
    for (std::uint16_t y = 0; y < 5; ++y) {
        for (std::uint16_t x = 0; x < 40; ++x) {
            ASSERT_EQ(buf.at(x, y).style, tui::Style{}) << x << "," << y;
        }
    }
}

// For example, 13 gives frame 3, and UINT64_MAX, whose last digit is 5, gives frame 5.
TEST(Waiting, SpinnerFrameFollowsTickModuloTen) {
    const struct {
        std::uint64_t tick;
        const char* frame;
    } cases[] = {{0, "⠋"}, {1, "⠙"}, {9, "⠏"}, {10, "⠋"}, {13, "⠸"}, {UINT64_MAX, "⠴"}};
    for (const auto& c : cases) {
        tui::Buffer buf({0, 0, 50, 3});
        render_waiting(buf, buf.area(), c.tick, test::kDefaultPalette);
        EXPECT_TRUE(test::contains(buf, std::string(c.frame) + " Waiting for game to start...")) << c.tick;
    }
}

TEST(Waiting, DrawsInsideAnOffsetArea) {
    tui::Buffer buf({0, 0, 40, 6});
    render_waiting(buf, {4, 2, 34, 3}, 0, test::kDefaultPalette);
    const auto lines = buf.lines();
    EXPECT_EQ(lines[0], std::string(40, ' '));
    EXPECT_EQ(lines[2].substr(0, 4), "    ");
    // The far corner is at 4 + 34 - 1 = 37 and 2 + 3 - 1 = 4. Inside, 32 columns leave one blank
    // before the message, so the spinner is at 4 + 1 + 1 = 6.
    EXPECT_EQ(test::find(buf, "┌ lanewatch "), (test::Pos{4, 2}));
    EXPECT_EQ(test::find(buf, "⠋ Waiting"), (test::Pos{6, 3}));
    EXPECT_EQ(test::find(buf, "┘"), (test::Pos{37, 4}));
}

}  // namespace
}  // namespace lanewatch
