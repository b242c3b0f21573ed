/*
 * Draws the CS panel into an in-memory cell buffer and checks the symbols, texts and styles found
 * at fixed cells. Sample lists go through app_with into render, which paints a panel whose top
 * left corner is cell 0,0, so buffer coordinates are panel coordinates. The label readers first
 * locate the chart's axis corner and read outward from it, so they work for different sizes. The
 * later tests go through render_guided instead, which adds the guide curves built by Guides.
 * Samples and guides count time in minutes, while the game time passed to the renderers is in
 * seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/text.hpp"
#include "views/cs_panel.hpp"
#include "views/in_game_data.hpp"
#include "views/screen.hpp"
#include "views/themes.hpp"

namespace lanewatch {
namespace {

using tui::Color;

// Box-drawing characters take several bytes in UTF-8, so the std::string constructor that repeats
// a single char can't build these rows.
std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// A sample is the minute, the CS per minute and the CS count, as in {1.5, 4.0, 6}. The highest
// rate is passed on its own and is not worked out from the samples, so it stays 0.0 unless a test
// sets it.
test::InGameData app_with(std::vector<CsSample> player, std::vector<CsSample> opponent = {}, double max_rate = 0.0) {
    test::InGameData app;
    app.cs_history = std::move(player);
    app.opponent_cs_history = std::move(opponent);
    app.max_cs_per_min = max_rate;
    return app;
}

tui::Buffer render(const test::InGameData& app, std::uint16_t w, std::uint16_t h, std::int64_t cs = 0,
                   double game_time = 0.0, CsSource source = CsSource::None) {
    tui::Buffer buf({0, 0, w, h});
    // No guides are given here, so the tests that use this helper see the panel without guide
    // lines.
    render_cs_panel(buf, buf.area(), {app.cs_history, app.opponent_cs_history, app.max_cs_per_min, cs, game_time, source}, test::kDefaultPalette);
    return buf;
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // After the last word, end is npos: substr takes the rest of the string, and the next search
    // from npos finds nothing, which ends the loop.
    while ((pos = s.find_first_not_of(' ', pos)) != std::string::npos) {
        const auto end = s.find(' ', pos);
        out.push_back(s.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

// The chart's axis corner inside the panel's border.
test::Pos axis_corner(const tui::Buffer& buf) {
    const tui::Rect a = buf.area();
    // Both loops leave out the outer rows and columns, since the panel's border has the same "└"
    // in its own bottom left corner. The sums are done in int, so a height or width of 0 can't
    // wrap round.
    for (std::uint16_t y = 1; y + 1 < a.height; ++y) {
        for (std::uint16_t x = 1; x + 1 < a.width; ++x) {
            if (buf.at(x, y).symbol() == "└") {
                return {x, y};
            }
        }
    }
    ADD_FAILURE() << "no axis corner";
    // With this fallback y_labels has no row to visit and returns an empty list, so the caller's
    // comparison fails as well instead of reading stray cells.
    return {0, 0};
}

// Labels left of the vertical axis line, top to bottom.
std::vector<std::string> y_labels(const tui::Buffer& buf) {
    const test::Pos corner = axis_corner(buf);
    std::vector<std::string> out;
    for (std::uint16_t y = 1; y <= corner.y; ++y) {
        const auto axis = buf.at(corner.x, y).symbol();
        // The axis title can cover the axis on the first interior row: in the guided picture below
        // that row starts "CS/m", with "/" in the axis column. Skipping it keeps a piece of the
        // title from being taken for a label.
        if (axis != "│" && axis != "└") {
            continue;
        }
        // The cells read lie between the panel border in column 0 and the axis, which makes
        // corner.x - 1 of them.
        const std::string label(trim(test::cells_text(buf, 1, y, static_cast<std::uint16_t>(corner.x - 1))));
        if (!label.empty()) {
            out.push_back(label);
        }
    }
    return out;
}

// Labels on the row under the horizontal axis, left to right.
std::vector<std::string> x_labels(const tui::Buffer& buf) {
    const test::Pos corner = axis_corner(buf);
    // Two is taken off the width for the left and right borders.
    return words(test::cells_text(buf, 1, static_cast<std::uint16_t>(corner.y + 1),
                                  static_cast<std::uint16_t>(buf.area().width - 2)));
}

TEST(CsPanel, EmptyHistoriesDrawOnlyADarkGrayBox) {
    // A CS count, a clock and a source are passed although both histories are empty, to show that
    // these alone bring up neither a chart nor an overlay.
    const auto buf = render(test::InGameData{}, 30, 6, 87, 754.9, CsSource::Ocr);
    const auto lines = buf.lines();
    // The parts add up to the width of 30: two corners, the 8 cells of " CS/min " and 20 dashes.
    EXPECT_EQ(lines[0], "┌ CS/min " + repeat("─", 20) + "┐");
    for (std::size_t y = 1; y < 5; ++y) {
        EXPECT_EQ(lines[y], "│" + std::string(28, ' ') + "│") << y;
    }
    EXPECT_EQ(lines[5], "└" + repeat("─", 28) + "┘");
    EXPECT_EQ(test::style_at(buf, 0, 0).fg, Color::DarkGray);
    EXPECT_EQ(test::style_at(buf, 29, 5).fg, Color::DarkGray);
    EXPECT_EQ(test::style_at(buf, 0, 3).fg, Color::DarkGray);
}

TEST(CsPanel, ChartBoxIsCyanWithDarkGrayAxisTitles) {
    const auto buf = render(app_with({{1.0, 5.0, 5}}), 60, 20, 5, 60.0, CsSource::Api);
    EXPECT_EQ(test::find(buf, "┌ CS/min "), (test::Pos{0, 0}));
    EXPECT_EQ(test::style_at(buf, 0, 0).fg, Color::Cyan);
    EXPECT_EQ(test::style_at(buf, 59, 19).fg, Color::Cyan);
    // The box title also reads "CS/min"; the axis titles sit below the top border.
    for (const std::string title : {"Game Time", "CS/min"}) {
        // This buffer starts at row 1 and keeps the original coordinates. Searching it can't hit
        // the box title on row 0, and a position found in it is also valid for the panel.
        tui::Buffer below({0, 1, 60, 19});
        for (std::uint16_t y = 1; y < 20; ++y) {
            for (std::uint16_t x = 0; x < 60; ++x) {
                below.at(x, y) = buf.at(x, y);
            }
        }
        const auto pos = test::find(below, title);
        // Must stop the test when nothing is found, as the next line reads through pos.
        ASSERT_TRUE(pos) << title;
        EXPECT_EQ(test::style_at(below, pos->x, pos->y).fg, Color::DarkGray) << title;
    }
}

// The top of the scale is the highest rate rounded up, but at least 10, and a NaN rate is passed
// over. The middle label is half the top without its fraction: 12.3 gives a top of 13 and a middle
// of 6, and 21 gives 10.
TEST(CsPanel, VerticalLabelsFromHighestRate) {
    const struct {
        double highest;
        std::vector<std::string> labels;
    } cases[] = {
        {7.2, {"0", "5", "10"}},
        {10.0, {"0", "5", "10"}},
        {12.3, {"0", "6", "13"}},
        {21.0, {"0", "10", "21"}},
        {std::numeric_limits<double>::quiet_NaN(), {"0", "5", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highest);
        // The rate that sets the scale sits in the opponent's list so both lists are scanned.
        const auto buf = render(app_with({{1.0, 3.0, 3}}, {{2.0, c.highest, 25}}), 70, 20, 3, 120.0);
        // The table lists labels from the bottom up, while y_labels reads the screen from the top
        // down.
        const std::vector<std::string> top_down(c.labels.rbegin(), c.labels.rend());
        EXPECT_EQ(y_labels(buf), top_down);
    }
}

// The axis ends at the latest of the game time and both lists' samples, and spans at least one
// minute. With 754.9 seconds and a sample at minute 10, the clock wins: the end reads 12:34 and
// the middle, 377.45 seconds, reads 6:17.
TEST(CsPanel, HorizontalLabelsSpanTheLongestTime) {
    const struct {
        const char* name;
        double game_time;
        std::vector<CsSample> player;
        std::vector<CsSample> opponent;
        std::vector<std::string> labels;
    } cases[] = {
        {"game time and samples agree", 90.0, {{0.75, 4.0, 3}, {1.5, 4.0, 6}}, {}, {"0:00", "0:45", "1:30"}},
        {"opponent sample is latest", 90.0, {{1.0, 4.0, 4}}, {{3.0, 4.0, 12}}, {"0:00", "1:30", "3:00"}},
        {"early game is widened to a minute", 40.0, {{0.6, 5.0, 3}}, {}, {"0:00", "0:30", "1:00"}},
        {"NaN game time is ignored", std::nan(""), {{2.5, 4.0, 10}}, {}, {"0:00", "1:15", "2:30"}},
        {"game clock ahead of samples", 754.9, {{10.0, 6.0, 60}}, {}, {"0:00", "6:17", "12:34"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = app_with(c.player, c.opponent);
        const auto buf = render(app, 80, 20, 3, c.game_time);
        EXPECT_EQ(x_labels(buf), c.labels);
    }
}

TEST(CsPanel, OverlayShowsTheFiguresAtItsCorner) {
    // The rate shown comes from the live count and clock, not from the last sample's 7.2: 87 CS in
    // 754.9 seconds, or 12.58 minutes, is 6.9. The opponent's figure is that list's sample of
    // 5.56, and the maximum is the 7.24 passed in, both rounded to one decimal.
    auto app = app_with({{1.0, 6.0, 6}, {12.0, 7.2, 86}}, {{11.0, 5.56, 61}}, 7.24);
    const auto buf = render(app, 60, 20, 87, 754.9, CsSource::Ocr);
    const std::vector<std::string> expected = {
        "CS: 87  (OCR)           ",
        "Time: 12:34             ",
        "CS/min: 6.9             ",
        "Max CS/min: 7.2         ",
        "Opp CS/min: 5.6         ",
    };
    for (std::uint16_t i = 0; i < expected.size(); ++i) {
        // Cleared first: the whole 24-column row holds only the text.
        EXPECT_EQ(test::cells_text(buf, 5, static_cast<std::uint16_t>(1 + i), 24), expected[i]) << i;
    }

    // The columns follow from the text, which starts in column 5. "CS: " fills 5 to 8, so the
    // number is at 9 and the source at 11, with its closing bracket at 17. "Max CS/min: " is 12
    // cells long, which puts its figure at 17 too. Column 20 of row 1 lies beyond the text and
    // must have no style left from the chart beneath.
    const struct {
        std::uint16_t x, y;
        tui::Style style;
    } styles[] = {
        {5, 1, tui::fg(Color::DarkGray)},                 // "CS: "
        {9, 1, tui::fg(Color::White).with_bold()},        // 87
        {11, 1, tui::fg(Color::DarkGray)},                // "  (OCR)"
        {17, 1, tui::fg(Color::DarkGray)},                // ")"
        {5, 2, tui::fg(Color::DarkGray)},                 // "Time: "
        {11, 2, tui::fg(Color::White)},                   // 12:34
        {13, 3, tui::fg(Color::Cyan).with_bold()},        // 6.9
        {17, 4, tui::fg(Color::Green)},                   // 7.2
        {17, 5, tui::fg(Color::Red)},                     // 5.6
        {20, 1, tui::Style{}},                            // cleared cell
    };
    for (const auto& s : styles) {
        EXPECT_EQ(test::style_at(buf, s.x, s.y), s.style) << s.x << "," << s.y;
    }
}

TEST(CsPanel, OverlayWithoutOpponentHasFourLines) {
    const auto buf = render(app_with({{1.0, 6.0, 6}}), 60, 20, 6, 60.0, CsSource::Api);
    // The maximum reads 0.0 because app_with was given none, even though a sample has a rate of
    // 6.0.
    EXPECT_EQ(test::cells_text(buf, 5, 4, 15), "Max CS/min: 0.0");
    EXPECT_FALSE(test::contains(buf, "Opp CS/min"));
    // Only the opponent's history: still a chart, and its line is the fifth.
    const auto opponent_only = render(app_with({}, {{1.0, 4.0, 4}}), 60, 20, 0, 60.0, CsSource::Api);
    // The opponent's line keeps its place on row 5 when the player has no samples, since the four
    // lines before it are still drawn.
    EXPECT_EQ(test::cells_text(opponent_only, 5, 5, 15), "Opp CS/min: 4.0");
}

// A rate is given only beyond 30 seconds of play. At exactly 30 it is 0.0, while at 36 seconds 12
// CS over 0.6 minutes is 20.0. A NaN clock counts as 0:00 and gives no rate. Minutes are not
// turned into hours, so 5400 seconds read 90:00.
TEST(CsPanel, OverlaySourceAndRateEdgeCases) {
    const struct {
        const char* name;
        std::int64_t cs;
        double game_time;
        CsSource source;
        std::string first, second, third;
    } cases[] = {
        {"api source", 87, 600.0, CsSource::Api, "CS: 87  (API)", "Time: 10:00", "CS/min: 8.7"},
        {"no source yet", 0, 0.0, CsSource::None, "CS: 0  (—)", "Time: 0:00", "CS/min: 0.0"},
        {"half a minute gives no rate", 12, 30.0, CsSource::Api, "CS: 12  (API)", "Time: 0:30", "CS/min: 0.0"},
        {"just past half a minute", 12, 36.0, CsSource::Api, "CS: 12  (API)", "Time: 0:36", "CS/min: 20.0"},
        {"NaN time", 5, std::nan(""), CsSource::Ocr, "CS: 5  (OCR)", "Time: 0:00", "CS/min: 0.0"},
        {"rounded to one decimal", 100, 5400.0, CsSource::Ocr, "CS: 100  (OCR)", "Time: 90:00", "CS/min: 1.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The single sample is there because empty histories would leave out the overlay. Its own
        // rate of 1.0 differs from the expected live rates.
        const auto buf = render(app_with({{1.0, 1.0, 1}}), 60, 20, c.cs, c.game_time, c.source);
        // Reads as many cells as the expected text has characters. Its byte length would be too
        // long for "—", which is one cell but three bytes.
        auto row = [&](std::uint16_t y, const std::string& text) {
            return test::cells_text(buf, 5, y, static_cast<std::uint16_t>(test::code_points(text).size()));
        };
        EXPECT_EQ(row(1, c.first), c.first);
        EXPECT_EQ(row(2, c.second), c.second);
        EXPECT_EQ(row(3, c.third), c.third);
    }
}

TEST(CsPanel, SmallPanelsCutOrDropTheOverlay) {
    const test::InGameData app = app_with({{1.0, 6.0, 6}}, {{1.0, 5.0, 5}});
    // Three rows: one interior row, so only the first line; the bottom border stays.
    const auto three = render(app, 60, 3, 87, 60.0, CsSource::Ocr);
    // The overlay is clipped to the interior: here the second line would fall on the bottom
    // border, which must survive.
    EXPECT_EQ(test::cells_text(three, 5, 1, 13), "CS: 87  (OCR)");
    EXPECT_EQ(three.at(5, 2).symbol(), "─");
    EXPECT_FALSE(test::contains(three, "Time:"));

    // Narrow: the overlay ends at the right border.
    const auto narrow = render(app, 12, 8, 87, 60.0, CsSource::Ocr);
    // At a width of 12 the right border is column 11, so the overlay has columns 5 to 10. "CS: 87"
    // fills those six cells exactly and the source is cut off.
    EXPECT_EQ(test::cells_text(narrow, 5, 1, 7), "CS: 87│");
    EXPECT_EQ(test::cells_text(narrow, 5, 2, 7), "Time: │");

    // Too narrow for any overlay column: the chart box alone.
    const auto tiny = render(app, 6, 8, 87, 60.0, CsSource::Ocr);
    // At a width of 6 the right border is column 5, the very column where the overlay would start.
    EXPECT_FALSE(test::contains(tiny, "CS:"));
    EXPECT_EQ(tiny.at(0, 0).symbol(), "┌");
}

// A usual of 6 CS a minute and the lane's maximum at each half minute to 10:00, as the app
// keeps them.
struct Guides {
    // Both curves hold total CS by a given minute, not rates: the usual has 60 at minute 10.
    std::vector<CsAtMinute> usual;
    std::vector<CsAtMinute> lane_max;
    Guides() {
        // 107 at 10:00: the waves of 1:05 to 9:35, a cannon on every third.
        const std::int64_t max_at[] = {0,  0,  0,  6,  12, 19, 25, 31, 38, 44,
                                       50, 57, 63, 69, 76, 82, 88, 95, 101, 107};
        // Step i stands for i half minutes, so the maximum for it is entry i - 1: the first entry
        // belongs to 0:30 and the twentieth, 107, to 10:00. The table needs as many entries as
        // there are steps.
        for (int i = 1; i <= 20; ++i) {
            const double minute = i * 0.5;
            usual.push_back({minute, 6.0 * minute});
            lane_max.push_back({minute, static_cast<double>(max_at[i - 1])});
        }
    }
    // The usual figure for the present moment is passed apart from the curve, so a test can choose
    // a value the curve doesn't have, or none.
    CsGuides view(std::optional<double> usual_now, std::string_view legend = "usual Zyra SUPPORT, 7 games") const {
        return CsGuides{usual, legend, lane_max, usual_now};
    }
};

tui::Buffer render_guided(const test::InGameData& app, const CsGuides& guides, std::uint16_t w, std::uint16_t h,
                          std::int64_t cs, double game_time) {
    tui::Buffer buf({0, 0, w, h});
    render_cs_panel(buf, buf.area(),
                    {app.cs_history, app.opponent_cs_history, app.max_cs_per_min, cs, game_time, CsSource::Api, guides},
                    test::kDefaultPalette);
    return buf;
}

TEST(CsPanelGuides, TheUsualAndTheMaximumAsTwoMoreNamedLines) {
    const Guides guides;
    std::vector<CsSample> player;
    // Two CS each half minute match the stated rate of 4.0 and reach 40 at 10:00, the count passed
    // to the panel below. Against a usual of 60 this gives "-20 vs usual".
    for (int i = 1; i <= 20; ++i) player.push_back({i * 0.5, 4.0, static_cast<std::int64_t>(2 * i)});
    const auto buf = render_guided(app_with(player), guides.view(60.0), 64, 16, 40, 600.0);
    // The scale reaches the maximum's 10.7 a minute; the usual's flat 6 lies above the
    // player's 4; the legend names the two guides and the player's line (no opponent here).
    const std::vector<std::string> expected = {
        "┌ CS/min ──────────────────────────────────────────────────────┐",
        "│CS/mCS: 40  (API)                                             │",
        "│11│ Time: 10:00                    usual Zyra SUPPORT, 7 games│",
        "│  │ CS/min: 4.0                   ⢀⣀⡠⠤⠤⠔⠒⠒⠊⠉⠉⠁             max│",
        "│  │ Max CS/min: 0.0         ⣀⠤⠤⠒⠒⠊⠁                     ⠉⠒ you│",
        "│  │ -20 vs usual                                              │",
        "│  │                 ⡠⠒⠉                                       │",
        "│ 5│   ⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⡩⠋⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉⠉│",
        "│  │   ⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣠⣊⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀⣀│",
        "│  │           ⢀⠔⠁                                             │",
        "│  │          ⢀⠎                                               │",
        "│  │          ⡜                                                │",
        "│ 0│   ⣀⣀⣀⣀⣀⣀⡜                                        Game Time│",
        "│  └───────────────────────────────────────────────────────────│",
        "│   0:00                       5:00                       10:00│",
        "└──────────────────────────────────────────────────────────────┘",
    };
    // The whole picture is compared, so a shift of one cell in the axes, curves, legend or overlay
    // shows up. The guide totals are drawn as rates: 107 at minute 10 is 10.7, hence the top label
    // 11.
    EXPECT_EQ(buf.lines(), expected);
    // The legend is right-aligned against the border in column 63. Its 27-character first entry
    // therefore starts at 36, and "max" starts at 60.
    const struct {
        const char* what;
        std::uint16_t x, y;
        tui::Style style;
    } styles[] = {
        {"the usual's legend", 36, 2, tui::fg(Color::Gray)},
        {"the maximum's legend", 60, 3, tui::fg(Color::DarkGray)},
        {"the usual's line", 40, 7, tui::fg(Color::Gray)},
        {"the maximum's line", 40, 3, tui::fg(Color::DarkGray)},
        {"the player's line, drawn last", 40, 8, tui::fg(Color::Cyan)},
        {"the difference to the usual", 6, 5, tui::fg(Color::Red).with_bold()},
    };
    for (const auto& s : styles) EXPECT_EQ(test::style_at(buf, s.x, s.y), s.style) << s.what;

    // Without a usual (too few alike matches), the maximum alone; and the guides draw a
    // chart before the first sample.
    const auto max_only = render_guided(app_with({}), CsGuides{{}, "", guides.lane_max, std::nullopt}, 64, 16, 0, 600.0);
    // With an empty usual curve its legend entry and its overlay line must both be missing.
    EXPECT_FALSE(test::contains(max_only, "usual"));
    // "max" moves up to row 2, the row the usual's entry had in the full picture.
    EXPECT_EQ(test::find(max_only, "max"), (test::Pos{60, 2}));
    // A cyan border means the chart was drawn: a panel with nothing to show has a dark gray box.
    EXPECT_EQ(test::style_at(max_only, 0, 0).fg, Color::Cyan);
}

// The difference is the CS count less the usual, rounded to a whole number with halves going away
// from zero: 75 against 74.5 is +1 and 74 against 74.5 is -1. A difference of zero gets its own
// "±" sign and the colour of being ahead. No figure and NaN both drop the line.
TEST(CsPanelGuides, TheOverlaySaysHowFarTheCsIsFromTheUsual) {
    const Guides guides;
    const struct {
        std::int64_t cs;
        std::optional<double> usual_now;
        const char* text;  // "": no such line
        Color colour;
    } cases[] = {
        {82, 74.0, "+8 vs usual", Color::Green},
        {70, 74.0, "-4 vs usual", Color::Red},
        {74, 74.0, "±0 vs usual", Color::Green},
        {75, 74.5, "+1 vs usual", Color::Green},  // a median between two matches: to the nearest whole CS
        {74, 74.5, "-1 vs usual", Color::Red},
        {74, std::nullopt, "", Color::Default},  // the usual has no figure for this minute
        {74, std::nan(""), "", Color::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto buf = render_guided(app_with({{10.0, 7.4, 74}}), guides.view(c.usual_now), 60, 20, c.cs, 600.0);
        // These cases have no row to read, so the whole panel is searched for the phrase.
        if (*c.text == '\0') {
            EXPECT_FALSE(test::contains(buf, "vs usual"));
            continue;
        }
        // The line after "Max CS/min" (no opponent here).
        const auto row = test::cells_text(buf, 5, 5, static_cast<std::uint16_t>(test::code_points(c.text).size()));
        // Row 5 holds this line because the four lines up to the maximum come before it, and
        // without an opponent nothing comes between.
        EXPECT_EQ(row, c.text);
        EXPECT_EQ(test::style_at(buf, 5, 5), tui::fg(c.colour).with_bold());
    }
    // Without guides, no such line whatever the usual.
    EXPECT_FALSE(test::contains(render(app_with({{10.0, 7.4, 74}}), 60, 20, 74, 600.0), "vs usual"));
}
}  // namespace
}  // namespace lanewatch
