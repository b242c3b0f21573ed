/*
 * Checks which panels the in-game screen draws for each set of switches, where their boxes stand,
 * and that the data given reaches the right panel. The tests fill a test::InGameData, turn it into
 * the screen's input with input(), draw it with render_in_game() and read the buffer. No match
 * panel input is passed here, so only the events, summoners and CS boxes are placed.
 */
#include <gtest/gtest.h>

#include <map>

#include "views/in_game.hpp"
#include "views/in_game_data.hpp"
#include "views/screen.hpp"
#include "views/themes.hpp"

namespace lanewatch {
namespace {

using tui::Rect;

// The blanks belong to the titles as drawn in the border; expect_box() compares the cells right
// after the corner and would fail without them.
const std::string kEvents = " Events ";
const std::string kSummoners = " Summoners ";
const std::string kCs = " CS/min ";

// A titled box occupies exactly `r`: its four corners and the title right of the top-left one.
void expect_box(const tui::Buffer& buf, const std::string& title, Rect r) {
    SCOPED_TRACE(title);
    // right() and bottom() lie one past the box: for {32, 0, 48, 20} they are 80 and 20, so the
    // last corner is at 79, 19.
    const auto right = static_cast<std::uint16_t>(r.right() - 1);
    const auto bottom = static_cast<std::uint16_t>(r.bottom() - 1);
    EXPECT_EQ(buf.at(r.x, r.y).symbol(), "┌");
    EXPECT_EQ(test::cells_text(buf, static_cast<std::uint16_t>(r.x + 1), r.y,
                               static_cast<std::uint16_t>(test::code_points(title).size())),
              title);
    EXPECT_EQ(buf.at(right, r.y).symbol(), "┐");
    EXPECT_EQ(buf.at(r.x, bottom).symbol(), "└");
    EXPECT_EQ(buf.at(right, bottom).symbol(), "┘");
}

struct LayoutCase {
    const char* name;
    std::uint16_t width, height;
    bool cs, events, summoners;
    std::map<std::string, Rect> boxes;  // panels absent from the map must not be drawn
};

TEST(InGame, PanelAreasFollowTheSwitches) {
    // With the chart on, the lists get half the height but not less than 15 rows, or 8 without the
    // summoners. At 40 rows that is 20 and 20, at 20 rows 15 and 5, and at 12 rows without
    // summoners 8 and 4. At 10 rows the lists take everything and the chart is not drawn. Side by
    // side, events get 32 of 80 columns and summoners 48.
    const LayoutCase cases[] = {
        {"all on, tall", 80, 40, true, true, true,
         {{kEvents, {0, 0, 32, 20}}, {kSummoners, {32, 0, 48, 20}}, {kCs, {0, 20, 80, 20}}}},
        {"all on, short: lists keep 15 rows", 80, 20, true, true, true,
         {{kEvents, {0, 0, 32, 15}}, {kSummoners, {32, 0, 48, 15}}, {kCs, {0, 15, 80, 5}}}},
        {"all on, shorter than the lists' minimum", 80, 10, true, true, true,
         {{kEvents, {0, 0, 32, 10}}, {kSummoners, {32, 0, 48, 10}}}},
        {"summoners off: minimum 8", 80, 12, true, true, false, {{kEvents, {0, 0, 80, 8}}, {kCs, {0, 8, 80, 4}}}},
        {"summoners off, tall", 80, 40, true, true, false, {{kEvents, {0, 0, 80, 20}}, {kCs, {0, 20, 80, 20}}}},
        {"summoners and chart", 80, 20, true, false, true, {{kSummoners, {0, 0, 80, 15}}, {kCs, {0, 15, 80, 5}}}},
        {"only events", 80, 20, false, true, false, {{kEvents, {0, 0, 80, 20}}}},
        {"only chart", 80, 20, true, false, false, {{kCs, {0, 0, 80, 20}}}},
        {"both lists, no chart", 80, 20, false, true, true,
         {{kEvents, {0, 0, 32, 20}}, {kSummoners, {32, 0, 48, 20}}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::InGameData app;
        app.panels.show_cs_panel = c.cs;
        app.panels.show_events = c.events;
        app.panels.show_summoners = c.summoners;
        tui::Buffer buf({0, 0, c.width, c.height});
        render_in_game(buf, buf.area(), app.input(), test::kDefaultPalette);
        // All three titles are looked up in every case, so a panel that shows up uninvited fails
        // as well as one in the wrong place.
        for (const std::string& title : {kEvents, kSummoners, kCs}) {
            const auto it = c.boxes.find(title);
            if (it == c.boxes.end()) {
                EXPECT_FALSE(test::contains(buf, title)) << title;
            } else {
                expect_box(buf, title, it->second);
            }
        }
    }
}

TEST(InGame, AllSwitchesOffLeavesTheBodyBlank) {
    test::InGameData app;
    app.panels.show_cs_panel = app.panels.show_events = app.panels.show_summoners = false;
    // The data is there so that a blank screen can only come from the switches, not from having
    // nothing to show.
    app.events.push_back(events::GameStart{});
    app.cs_history.push_back({1.0, 5.0, 5});
    tui::Buffer buf({0, 0, 60, 20});
    render_in_game(buf, buf.area(), app.input(), test::kDefaultPalette);
    EXPECT_TRUE(test::all_blank(buf));
}

TEST(InGame, PanelsShowTheAppsData) {
    test::InGameData app;
    app.events.push_back(events::GameStart{.time = 1.0});
    app.events.push_back(events::Multikill{.time = 70.0, .killer = "Me", .streak = 2});
    LivePlayer me;
    me.name = "Me#EUW";
    me.team = "ORDER";
    app.players.push_back(me);
    app.active_name = "Me#EUW";
    app.cs_history.push_back({1.0, 5.0, 5});
    app.cs = 87;
    app.game_time = 754.9;
    app.cs_source = CsSource::Ocr;
    // The buffer starts at row 2, so a panel that counted from 0 instead of from its area would
    // land in the wrong rows.
    tui::Buffer buf({0, 2, 80, 40});
    render_in_game(buf, {0, 2, 80, 38}, app.input(), test::kDefaultPalette);
    // The event added last comes first, at row 3 below the top border, and 70 seconds read as
    // 1:10. The killer "Me" is matched to the player "Me#EUW" without the tag.
    EXPECT_EQ(test::find(buf, "[1:10] +Me got a Double Kill!"), (test::Pos{1, 3}));
    // Column 8 is the plus sign: the time takes columns 1 to 6 and a blank follows.
    EXPECT_EQ(test::style_at(buf, 8, 3), tui::fg(tui::Color::LightBlue).with_bold());
    EXPECT_EQ(test::find(buf, "[0:01] Game Start!"), (test::Pos{1, 4}));
    // Half of the 38 rows is 19, so the chart box starts at row 2 + 19 and its first inner row is
    // one below.
    EXPECT_EQ(test::find(buf, "CS: 87  (OCR)"), (test::Pos{5, 2 + 19 + 1}));
    // 754.9 seconds show as 12:34, as the fraction is dropped and not rounded up.
    EXPECT_EQ(test::find(buf, "Time: 12:34"), (test::Pos{5, 2 + 19 + 2}));
}

}  // namespace
}  // namespace lanewatch
