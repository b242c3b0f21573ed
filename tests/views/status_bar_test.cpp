/*
 * Draws the one-row status bar at various widths and checks its text and colours cell by cell. The
 * line is shared by a state text on the left, an optional update notice and an optional keys hint
 * at the right end. The cases settle which state text wins, how the game clock is formatted, and
 * which part is cut first as the bar narrows. Since the texts contain a multi-byte dash, expected
 * strings are counted in bytes and widths in cells.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "views/screen.hpp"
#include "views/themes.hpp"
#include "views/status_bar.hpp"

namespace lanewatch {
namespace {

using tui::Color;

tui::Buffer render(const StatusBarInput& input, std::uint16_t width) {
    tui::Buffer buf({0, 0, width, 1});
    render_status_bar(buf, buf.area(), input, test::kDefaultPalette);
    return buf;
}

// Width is in bytes here, not cells, and a text longer than it would be cut.
std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// The error and the status count by being set, not by having text: an empty error still beats
// "Saved". A status is green unless flagged as a warning.
TEST(StatusBar, LeftTextByPriority) {
    const struct {
        const char* name;
        StatusBarInput input;
        std::string text;
        Color color;
    } cases[] = {
        {"error beats status and phase",
         {.phase = GamePhase::InProgress, .game_time = 100, .error = "connection refused", .status = "Saved x.json"},
         "API error: connection refused", Color::Red},
        {"status beats phase", {.phase = GamePhase::InProgress, .game_time = 100, .status = "Saved x.json"},
         "Saved x.json", Color::Green},
        {"no game", {}, "Waiting for game to start...", Color::DarkGray},
        {"loading", {.phase = GamePhase::Loading, .game_time = 0.5}, "Game loading", Color::DarkGray},
        {"in game", {.phase = GamePhase::InProgress, .game_time = 754.9}, "In game — 12:34", Color::DarkGray},
        {"empty error text still wins", {.error = "", .status = "Saved"}, "API error: ", Color::Red},
        {"a warning is not a success",
         {.phase = GamePhase::InProgress, .status = "Settings file ignored: x", .status_is_warning = true},
         "Settings file ignored: x", Color::Yellow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto buf = render(c.input, 40);
        // Adds the bytes beyond one per character to the 40 cells. "In game — 12:34" has 15
        // characters in 17 bytes, so it is padded to 42 bytes.
        EXPECT_EQ(buf.lines().at(0), padded(c.text, 40 + (c.text.size() - test::code_points(c.text).size())));
        EXPECT_EQ(test::style_at(buf, 0, 0), tui::fg(c.color));
        EXPECT_EQ(test::style_at(buf, 39, 0), tui::Style{}) << "no background across the bar";
    }
}

// Seconds are cut down, not rounded, and minutes run on without hours: 3725 = 62 × 60 + 5 gives
// 62:05. NaN shows as 0:00. The most negative 64-bit count is one larger in magnitude than the
// greatest, hence :08 against :07, with a single minus sign in front.
TEST(StatusBar, GameClock) {
    const struct {
        double seconds;
        const char* clock;
    } cases[] = {
        {0, "0:00"},        {59.99, "0:59"},   {60, "1:00"},   {754.9, "12:34"},
        {3725, "62:05"},    {6000.5, "100:00"}, {std::nan(""), "0:00"},
        {1e300, "153722867280912930:07"},  // saturated at the largest 64-bit count
        {-1e300, "-153722867280912930:08"},
    };
    for (const auto& c : cases) {
        const auto buf = render({.phase = GamePhase::InProgress, .game_time = c.seconds}, 60);
        // The trailing blank makes sure that no further digit follows the expected clock.
        EXPECT_TRUE(test::contains(buf, std::string("In game — ") + c.clock + " ")) << c.seconds;
    }
}

TEST(StatusBar, UpdateNoticeAtTheRightEnd) {
    // 49 characters but 51 bytes: the dash is counted once, so the notice part is 51 wide.
    const std::string notice = "update available: v1.4.0 — run lanewatch --update";
    // The notice part is 49 characters and two blanks, so 80 - 51 = 29 of the 40 x's survive and
    // the notice starts at column 31.
    const auto buf = render({.status = std::string(40, 'x'), .update_version = "1.4.0"}, 80);
    const std::string line = buf.lines().at(0);
    EXPECT_EQ(line, std::string(29, 'x') + "  " + notice);
    EXPECT_EQ(test::style_at(buf, 0, 0), tui::fg(Color::Green));
    EXPECT_EQ(test::style_at(buf, 31, 0), tui::fg(Color::LightBlue));
    EXPECT_EQ(test::style_at(buf, 79, 0), tui::fg(Color::LightBlue));
}

TEST(StatusBar, UpdateNoticeOfAPackageManagersCopyNamesItsCommand) {
    const auto buf = render({.update_version = "1.4.0",
                             .update_advice = "installed with scoop: run scoop update lanewatch"},
                            80);
    // The advice replaces the default command after the dash. This notice needs 75 cells plus two
    // blanks, leaving three for the left text, which the check ignores.
    EXPECT_TRUE(buf.lines().at(0).ends_with(
        "update available: v1.4.0 — installed with scoop: run scoop update lanewatch"))
        << buf.lines().at(0);
}

TEST(StatusBar, NarrowBarGivesTheNoticeEverything) {
    // 51 is exactly the width of the notice part, so nothing remains for the error even there.
    for (std::uint16_t width : {51, 30, 1}) {
        SCOPED_TRACE(width);
        const auto buf = render({.error = "boom", .update_version = "1.4.0"}, width);
        EXPECT_FALSE(test::contains(buf, "API")) << buf.lines().at(0);
        // At width 1 the search for "API" cannot match anything, so the styles matter: a red cell
        // would mean that the error text got in.
        for (std::uint16_t x = 0; x < width; ++x) {
            const tui::Style s = test::style_at(buf, x, 0);
            EXPECT_TRUE(s == tui::Style{} || s == tui::fg(Color::LightBlue)) << x;
        }
    }
    // One column wider than the notice part and the left text shows its first character.
    const auto wider = render({.error = "boom", .update_version = "1.4.0"}, 52);
    EXPECT_EQ(wider.lines().at(0).substr(0, 3), "A  ");
}

TEST(StatusBar, ZeroSizedAreaDrawsNothing) {
    tui::Buffer buf({0, 0, 10, 1});
    // Both calls draw to the same buffer, one with no width and one with no height, so a single
    // check covers them.
    render_status_bar(buf, {0, 0, 0, 1}, {.update_version = "1.4.0"}, test::kDefaultPalette);
    render_status_bar(buf, {0, 0, 10, 0}, {.error = "boom"}, test::kDefaultPalette);
    EXPECT_EQ(buf.lines().at(0), std::string(10, ' '));
}

// The keys hint keeps the right end whatever else the line holds: the notice, then the state
// text give way first.
TEST(StatusBar, TheKeysHintIsCutLast) {
    const std::string hint = "q quit  ? keys";
    const StatusBarInput input{.phase = GamePhase::InProgress, .game_time = 754.9, .update_version = "1.4.0",
                               .key_hint = hint};
    const std::string notice = "update available: v1.4.0 — run lanewatch --update";
    const struct {
        std::uint16_t width;
        std::string line;
    } cases[] = {
        {120, "In game — 12:34" + std::string(40, ' ') + notice + "  " + hint},
        {80, "In game — 12:  " + notice + "  " + hint},
        {60, "update available: v1.4.0 — run lanewatch --u  " + hint},
        {16, "  " + hint},
        {10, "q quit  ? "},
    };
    // The hint takes 14 cells and two blanks. At 80 columns the notice part takes 51 more and
    // leaves 13, enough for "In game — 12:". At 60 the state text is gone and the notice is cut to
    // 44. At 10 the hint itself is cut.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto buf = render(input, c.width);
        EXPECT_EQ(buf.lines()[0], c.line);
        // The last cell belongs to the hint at every width tried, so it has the muted style even
        // where the hint is cut.
        EXPECT_EQ(test::style_at(buf, static_cast<std::uint16_t>(c.width - 1), 0), test::kDefaultPalette.muted);
    }
}

}  // namespace
}  // namespace lanewatch
