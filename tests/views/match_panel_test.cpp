/*
 * Renders the match panel into in-memory buffers and compares the drawn rows, styles and position
 * with what a hand-built match should give. Most cases start from one late-game summary, change a
 * few fields, and draw it either at a chosen size or at the size the panel asks for. Row texts are
 * compared whole, while colours and corners are looked up by searching the buffer. The last case
 * draws the whole in-game screen to see where the panel lands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/in_game.hpp"
#include "views/in_game_data.hpp"
#include "views/match_panel.hpp"
#include "views/screen.hpp"
#include "views/themes.hpp"

namespace lanewatch {
namespace {

using tui::Color;

// Serves as both the summary's game time and the default drawing clock. Respawn and inhibitor
// times are absolute seconds on that clock, so they are written as offsets from it.
constexpr double kNow = 1500.0;

// A late game on the Rift, seen from ORDER.
MatchSummary late_game() {
    MatchSummary s;
    s.game_time = kNow;
    s.mode = MatchMode::SummonersRift;
    s.own_side = Side::Order;
    s.rows = {true, true, true, true, true, true, true};
    // The fraction makes rounding visible: 3.2 s left is drawn as 4s, so countdowns round up. The
    // bool marks the active player, whose row gets its own style.
    s.deaths = {{"Vexmoor", "Syndra", Side::Chaos, false, kNow + 3.2},
                {"Lanewatcher", "Ahri", Side::Order, true, kNow + 17},
                {"Hollowleaf", "Thresh", Side::Chaos, false, kNow + 38}};
    // The closing flag decides whether "soon" stands before the countdown: the first entry is
    // drawn as "soon 0:42", the second as plain "4:11".
    s.inhibitors = {{Side::Chaos, Lane::Top, "", kNow + 42, true}, {Side::Order, Lane::Bottom, "", kNow + 251, false}};
    s.order.kills = 21;
    s.order.dragons = {{"Fire", false}, {"Water", false}, {"Earth", false}, {"Earth", false}, {"Elder", false}};
    s.order.soul = "Earth";
    // The pairs hold a total and how many of it were stolen. A zero second number draws the total
    // alone, while {1, 1} for CHAOS below becomes "1 (1*)".
    s.order.barons = {1, 0};
    s.order.heralds = {1, 0};
    s.order.grubs = {4, 0};
    s.order.turrets = 8;
    s.order.first_blood = true;
    s.chaos.kills = 14;
    s.chaos.dragons = {{"Air", true}};
    s.chaos.barons = {1, 1};
    s.chaos.heralds = {1, 0};
    s.chaos.grubs = {2, 1};
    s.chaos.turrets = 3;
    s.chaos.first_brick = true;
    return s;
}

std::vector<std::string> drawn(const MatchSummary& s, std::uint16_t width, std::uint16_t height, double clock = kNow) {
    tui::Buffer buf({0, 0, width, height});
    render_match_panel(buf, buf.area(), s, clock, test::kDefaultPalette);
    return buf.lines();
}

// At the size the panel asks for.
std::vector<std::string> drawn_fitted(const MatchSummary& s, double clock = kNow) {
    // The size must be taken at the same clock as the drawing, because the height shrinks when an
    // inhibitor's time runs out.
    const MatchPanelSize size = match_panel_size(s, clock);
    return drawn(s, size.width, size.height, clock);
}

TEST(MatchPanel, LateGameOnTheRift) {
    // As narrow as its widest line, as high as its rows; the side columns as wide
    // as their texts.
    const std::vector<std::string> expected = {
        "┌ Match ───────────────────────┐", "│            +ORDER  -CHAOS    │", "│Kills       21      14        │",
        "│Dragons     5       1 (1*)    │", "│ +ORDER Fire Water Earth Earth│", "│        Elder                 │",
        "│ -CHAOS Air*                  │", "│Soul        Earth             │", "│Barons      1       1 (1*)    │",
        "│Heralds     1       1         │", "│Void grubs  4       2 (1*)    │", "│Turrets     8       3         │",
        "│First blood +ORDER            │", "│First brick         -CHAOS    │", "│* stolen                      │",
        "│                              │", "│Dead                          │", "│-Vexmoor     Syndra         4s│",
        "│+Lanewatcher Ahri          17s│", "│-Hollowleaf  Thresh        38s│", "│                              │",
        "│Inhibitors down               │", "│-CHAOS top           soon 0:42│", "│+ORDER bot                4:11│",
        "└──────────────────────────────┘",
    };
    // The 32 columns are 30 of text plus two borders. ORDER's first four dragons fill those 30
    // exactly, so Elder wraps to a second row.
    EXPECT_EQ(drawn_fitted(late_game()), expected);
}

TEST(MatchPanel, CountdownsFollowTheClock) {
    // 3.5 s on: 3.2 s left shows 0 (not below), an inhibitor whose time is up is
    // gone.
    MatchSummary s = late_game();
    // Moves the first inhibitor's return to before the drawing clock, half a second past due,
    // while the second still has 247.5 s to go.
    s.inhibitors[0].back_at = kNow + 3.0;
    const std::vector<std::string> lines = drawn(s, 32, 25, kNow + 3.5);
    // Row 17 is the first death when the box is 25 high. The next row has 17 - 3.5 = 13.5 s left
    // and shows 14s; likewise 247.5 s shows as 4:08.
    EXPECT_EQ(lines[17], "│-Vexmoor     Syndra         0s│");
    EXPECT_EQ(lines[18], "│+Lanewatcher Ahri          14s│");
    EXPECT_EQ(lines[22], "│+ORDER bot                4:08│");
    EXPECT_EQ(lines[23], "│                              │");
    // One expired inhibitor takes one row off the requested height, 25 to 24. The fixed 25 rows
    // above therefore leave row 23 blank.
    EXPECT_EQ(match_panel_size(s, kNow + 3.5).height, 24);
    // With every inhibitor back, so is its heading.
    EXPECT_FALSE(test::contains(
        [&] {
            tui::Buffer buf({0, 0, 32, 25});
            render_match_panel(buf, buf.area(), s, kNow + 300, test::kDefaultPalette);
            return buf;
        }(),
        "Inhibitors"));
}

TEST(MatchPanel, NarrowAndShortBoxesWrapTheDragonsAndCutTheRest) {
    // The last row counts what is cut: the rest of the table, and the sections
    // left out whole.
    const std::vector<std::string> expected = {
        "┌ Match ─────────────────────┐", "│            +ORDER  -CHAOS  │", "│Kills       21      14      │",
        "│Dragons     5       1 (1*)  │", "│ +ORDER Fire Water Earth    │", "│        Earth Elder         │",
        "│+8 more, Dead 3, Inhibitors │", "└────────────────────────────┘",
    };
    // Six inner rows hold the header, four table rows and the cut notice. The 8 matches the rows
    // from CHAOS's dragons to First brick, without the stolen legend. With 28 columns inside, only
    // three dragons fit beside the side's name.
    EXPECT_EQ(drawn(late_game(), 30, 8), expected);
    // Narrower than a row: cells are cut at the border, right-aligned times from
    // their start.
    tui::Buffer narrow({0, 0, 16, 30});
    // Of the 14 inner columns the row labels take 12, which leaves one cell for each side's
    // heading.
    render_match_panel(narrow, narrow.area(), late_game(), kNow, test::kDefaultPalette);
    const std::vector<std::string> lines = narrow.lines();
    EXPECT_EQ(lines[1], "│            +-│");  // the side marks outlast the names
    // Name, champion and time share what there is, a space apart.
    const auto dead = test::find(narrow, "-Vex");
    ASSERT_TRUE(dead);
    EXPECT_EQ(lines[dead->y], "│-Vex Synd   4s│");
}

TEST(MatchPanel, TooSmallToHoldItDrawsWhatFits) {
    // Two rows are both border, so no content shows and the title is cut. For a single cell the
    // test asks only that drawing returns one row.
    EXPECT_EQ(drawn(late_game(), 5, 2), (std::vector<std::string>{"┌ Ma┐", "└───┘"}));
    EXPECT_EQ(drawn(late_game(), 1, 1).size(), 1u);
    tui::Buffer buf({0, 0, 10, 4});
    // An empty area placed inside a larger buffer must not touch any cell, not even with a border
    // corner.
    render_match_panel(buf, tui::Rect{3, 1, 0, 0}, late_game(), kNow, test::kDefaultPalette);
    EXPECT_TRUE(test::all_blank(buf));
}

TEST(MatchPanel, EachModeShowsItsOwnRows) {
    MatchSummary aram = late_game();
    aram.mode = MatchMode::Aram;
    // Flags not named here stay false. The stolen counts are still in the summary, but the rows
    // that would show them are hidden, so the "* stolen" legend goes too.
    aram.rows = {.kills = true, .turrets = true, .firsts = true};
    aram.inhibitors.clear();
    // With Lanewatcher gone the name column shrinks to the one name left, which moves the champion
    // closer.
    aram.deaths.resize(1);
    EXPECT_EQ(drawn_fitted(aram), (std::vector<std::string>{
                                      "┌ Match ───────────────────────┐",
                                      "│            +ORDER  -CHAOS    │",
                                      "│Kills       21      14        │",
                                      "│Turrets     8       3         │",
                                      "│First blood +ORDER            │",
                                      "│First brick         -CHAOS    │",
                                      "│                              │",
                                      "│Dead                          │",
                                      "│-Vexmoor Syndra             4s│",
                                      "└──────────────────────────────┘",
                                  }));

    MatchSummary arena;
    arena.mode = MatchMode::Arena;
    arena.own_side = Side::Unknown;
    // An unknown side draws no + or - mark, and a missing respawn time reads "out" instead of a
    // countdown. No table row is switched on, so the side header is absent as well.
    arena.deaths = {{"Kestrel", "Jinx", Side::Unknown, false, std::nullopt}};
    EXPECT_EQ(drawn_fitted(arena), (std::vector<std::string>{
                                       "┌ Match ───────────────────────┐",
                                       "│Dead                          │",
                                       "│Kestrel Jinx               out│",
                                       "└──────────────────────────────┘",
                                   }));
    arena.deaths.clear();
    EXPECT_EQ(drawn_fitted(arena)[1], "│Nothing to show yet           │");
}

TEST(MatchPanel, SidesColouredFromTheActivePlayersSide) {
    // At 40 inner columns ORDER's five dragons fit on one row, which needs 36, so 24 rows are
    // enough here instead of 25.
    tui::Buffer buf({0, 0, 42, 24});
    render_match_panel(buf, buf.area(), late_game(), kNow, test::kDefaultPalette);
    // Returns the style of the first cell of the first match. A missing text records a failure and
    // yields a default style, so the empty position is never dereferenced.
    const auto at = [&](std::string_view text) {
        const auto pos = test::find(buf, text);
        EXPECT_TRUE(pos) << text;
        return pos ? test::style_at(buf, pos->x, pos->y) : tui::Style{};
    };
    EXPECT_EQ(at("ORDER "), tui::fg(Color::Blue).with_bold());
    EXPECT_EQ(at("CHAOS "), tui::fg(Color::Red).with_bold());
    EXPECT_EQ(at("Vexmoor"), tui::fg(Color::Red));
    EXPECT_EQ(at("Lanewatcher"), tui::fg(Color::LightBlue).with_bold());
    EXPECT_EQ(at("soon"), tui::fg(Color::Yellow));
    EXPECT_EQ(at("Air*"), tui::fg(Color::Green));

    MatchSummary spectated = late_game();
    spectated.own_side = Side::Unknown;
    // The active flag is cleared too, so that the name takes the neutral side colour rather than
    // the highlight.
    spectated.deaths[1].is_active = false;
    // The lookup holds this buffer by reference, so it is blanked and reused; cells left from the
    // first drawing could otherwise be found.
    buf.reset();
    render_match_panel(buf, buf.area(), spectated, kNow, test::kDefaultPalette);
    EXPECT_EQ(at("ORDER "), tui::fg(Color::Gray).with_bold());
    EXPECT_EQ(at("Lanewatcher"), tui::fg(Color::Gray));
}

TEST(MatchPanel, ItsPlaceOnTheInGameScreen) {
    // The box, 32 × 25 for this match: a column of its own on a wide screen; else
    // beside the CS panel, under the lists without it, the whole body alone.
    struct Case {
        const char* name;
        std::uint16_t width, height;
        bool cs, events, summoners;
        tui::Rect box;
    };
    const Case cases[] = {
        {"wide", 160, 50, true, true, true, {128, 0, 32, 25}},
        {"wide and short", 160, 20, true, true, true, {128, 0, 32, 20}},
        {"beside the CS panel", 120, 40, true, true, true, {88, 20, 32, 20}},
        {"beside the CS panel alone", 120, 40, true, false, false, {88, 0, 32, 25}},
        {"under the lists", 120, 40, false, true, true, {0, 15, 32, 25}},
        {"under the events", 80, 24, false, true, false, {0, 8, 32, 16}},
        {"alone", 60, 30, false, false, false, {0, 0, 60, 30}},
    };
    const MatchSummary s = late_game();
    // The boxes above are worked out from 32 × 25, for example x = 160 - 32 = 128. If the size
    // changes, the test stops here instead of failing in each case.
    ASSERT_EQ(match_panel_size(s, kNow).width, 32);
    ASSERT_EQ(match_panel_size(s, kNow).height, 25);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::InGameData app;
        app.panels = {c.cs, c.events, c.summoners, true};
        tui::Buffer buf({0, 0, c.width, c.height});
        render_in_game(buf, buf.area(), app.input(MatchPanelInput{s, kNow}), test::kDefaultPalette);
        // The title finds the top left corner and the check below the bottom right one; together
        // they fix position and size. Bottom and right are exclusive, hence the - 1.
        EXPECT_EQ(test::find(buf, "┌ Match "), (test::Pos{c.box.x, c.box.y}));
        EXPECT_EQ(buf.at(static_cast<std::uint16_t>(c.box.right() - 1), static_cast<std::uint16_t>(c.box.bottom() - 1))
                      .symbol(),
                  "┘");
    }
}

}  // namespace
}  // namespace lanewatch
