/*
 * Draws a dashboard and a history screen in the default, colorblind and mono themes and checks
 * that the characters stay the same while the styles differ. Dashboard holds fixed game data; its
 * draw() fills a buffer in which the tests look up a text and, through style_of(), the style at
 * that place. The last test sends the same dashboard through a Terminal with a test backend and
 * checks the escape sequences written for several colour settings and depths.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tui/test_backend.hpp"
#include "tui/widgets/help_overlay.hpp"
#include "views/history.hpp"
#include "views/in_game.hpp"
#include "views/in_game_data.hpp"
#include "views/screen.hpp"
#include "views/status_bar.hpp"

namespace lanewatch {
namespace {

using tui::Color;

// One dashboard with every kind of mark: both sides' names, the two CS lines, the match
// panel, the status bar and the help over it.
struct Dashboard {
    test::InGameData app;
    MatchSummary match;

    Dashboard() {
        LivePlayer me;
        me.name = "Me#EUW";
        me.team = "ORDER";
        LivePlayer foe;
        foe.name = "Foe";
        foe.team = "CHAOS";
        app.players = {me, foe};
        app.active_name = "Me#EUW";
        // The kill at 95.0 s is what the log shows as [1:35], since 95 = 60 + 35. The killer is
        // the player's name without its "#EUW" tag.
        app.events = {events::GameStart{.time = 1.0},
                      events::ChampionKill{.time = 95.0, .killer = "Me", .victim = "Foe", .assisters = {}}};
        // The two series move apart, so the lines do not cross: at minute 6 the player's point is
        // 6.0 + 1.2 = 7.2 and the opponent's 5.0 - 1.8 = 3.2.
        for (int minute = 1; minute <= 6; ++minute) {
            app.cs_history.push_back({double(minute), 6.0 + minute * 0.2, 6 * minute});
            app.opponent_cs_history.push_back({double(minute), 5.0 - minute * 0.3, 5 * minute});
        }
        app.cs = 38;
        app.game_time = 360.0;
        match.own_side = Side::Order;
        match.mode = MatchMode::SummonersRift;
        match.rows.kills = true;
        match.order.kills = 1;
        match.deaths = {{"Foe", "Zed", Side::Chaos, false, 400.0}};
    }

    void draw(tui::Buffer& buf, const Palette& palette, bool help) const {
        // The last row is kept for the status bar, so the buffer needs at least one row: of 30
        // rows the body takes 0 to 28 and the bar row 29.
        const tui::Rect body{0, 0, buf.area().width, static_cast<std::uint16_t>(buf.area().height - 1)};
        InGameInput input = app.input(MatchPanelInput{match, 360.0});
        input.panels.show_match_panel = true;
        render_in_game(buf, body, input, palette);
        render_status_bar(buf, {0, body.height, buf.area().width, 1},
                          StatusBarInput{.phase = GamePhase::InProgress, .game_time = 360.0, .error = "timed out"},
                          palette);
        if (help) {
            tui::HelpContent content{" Keys: dashboard ", {{"q", "quit", true}, {"s", "save", false}}, {}};
            content.style = palette.help;
            tui::render_help_overlay(buf, buf.area(), content);
        }
    }
};

tui::Style style_of(const tui::Buffer& buf, std::string_view text) {
    // EXPECT, because ASSERT works only in functions returning void. A missing text has to fail
    // here: the plain Style returned for it would match mono's unstyled expectations.
    const auto pos = test::find(buf, text);
    EXPECT_TRUE(pos) << text;
    return pos ? test::style_at(buf, pos->x, pos->y) : tui::Style{};
}

TEST(Themes, SameTextInEveryThemeAndTheirColours) {
    const struct {
        const char* theme;
        tui::Style you, enemy, opponent, error, key;
    } themes[] = {
        {"default", tui::fg(Color::LightBlue).with_bold(), tui::fg(Color::Red), tui::fg(Color::Red), tui::fg(Color::Red),
         tui::fg(Color::Yellow).with_bold()},
        {"colorblind", tui::fg(Color::SkyBlue).with_bold(), tui::fg(Color::Orange), tui::fg(Color::Vermillion),
         tui::fg(Color::Vermillion), tui::fg(Color::LemonYellow).with_bold()},
        {"mono", tui::Style{}.with_bold(), {}, {}, {}, tui::Style{}.with_bold()},
    };
    const Dashboard screen;
    std::vector<std::string> first;
    for (const auto& t : themes) {
        SCOPED_TRACE(t.theme);
        const Palette palette = theme_palette(t.theme);
        tui::Buffer buf({0, 0, 120, 30});
        screen.draw(buf, palette, false);
        // The first theme's text becomes the reference, so the comparison has force only from the
        // second theme on.
        if (first.empty()) first = buf.lines();
        EXPECT_EQ(buf.lines(), first);
        // The sides and the lines read from the text alone.
        EXPECT_TRUE(test::contains(buf, "[1:35] +Me killed -Foe"));
        EXPECT_TRUE(test::contains(buf, "+ORDER"));
        EXPECT_TRUE(test::contains(buf, "-Foe Zed"));
        EXPECT_TRUE(test::contains(buf, "⠉⠒ you"));
        EXPECT_TRUE(test::contains(buf, "x opp"));
        EXPECT_EQ(style_of(buf, "+Me "), t.you);
        EXPECT_EQ(style_of(buf, "-Foe "), t.enemy);
        EXPECT_EQ(style_of(buf, "x opp"), t.opponent);
        EXPECT_EQ(style_of(buf, "API error"), t.error);
        buf.reset();
        screen.draw(buf, palette, true);
        EXPECT_EQ(style_of(buf, "q  quit"), t.key);
        // The view makes this compare characters; == on two const char* would compare addresses.
        // ASSERT ends the test at the first coloured cell instead of reporting up to 3600 of them.
        if (std::string_view(t.theme) == "mono") {
            for (const tui::Cell& cell : buf.cells()) {
                ASSERT_EQ(cell.style.fg, Color::Default);
                ASSERT_EQ(cell.style.bg, Color::Default);
            }
        }
    }
    EXPECT_EQ(screen_palette("colorblind", false).red_side, tui::Style{});
}

TEST(Themes, HistoryScreenInEveryTheme) {
    HistoryScreenInput input;
    input.columns = {{.title = "Result", .width = 6}, {.title = "CS/min", .width = 6, .right = true}};
    input.rows = {{{"Win", "7.1"}, HistoryTone::Win}, {{"Loss", "5.0"}, HistoryTone::Loss}};
    input.total_rows = 2;
    input.figure = "CS/min";
    input.values = {{1, 5.0}, {2, 7.1}};
    // The mean over the games so far: (5.0 + 7.1) / 2 = 6.05 at the second.
    input.average = {{1, 5.0}, {2, 6.05}};
    input.games = 2;
    input.status = "2 games";
    std::vector<std::string> first;
    for (const char* theme : {"default", "colorblind", "mono"}) {
        SCOPED_TRACE(theme);
        const Palette palette = theme_palette(theme);
        tui::Buffer buf({0, 0, 80, 24});
        render_history(buf, buf.area(), input, palette);
        if (first.empty()) first = buf.lines();
        EXPECT_EQ(buf.lines(), first);
        EXPECT_TRUE(test::contains(buf, ". 10-game average"));
        EXPECT_EQ(style_of(buf, "Win "), palette.win);
        EXPECT_EQ(style_of(buf, "Loss"), palette.loss);
    }
    // The checks above compare with the palette just drawn, so they would also pass if the themes
    // shared one set of colours.
    EXPECT_NE(theme_palette("colorblind").win, theme_palette("default").win);
}

// The SGR sequences of a frame, each as its parameters.
std::vector<std::string> sgr_of(const std::string& bytes) {
    std::vector<std::string> out;
    // The group keeps what lies between "ESC[" and "m", so "ESC[0;1m" yields "0;1". Sequences with
    // another final letter, such as cursor moves, do not match.
    const std::regex sgr("\x1b\\[([0-9;]*)m");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), sgr); it != std::sregex_iterator(); ++it) {
        out.push_back((*it)[1]);
    }
    return out;
}

TEST(Themes, OneFrameAsTheTerminalGetsIt) {
    const Dashboard screen;
    const auto frame = [&](const ScreenColours& colours) {
        auto backend = std::make_unique<tui::TestBackend>(120, 30);
        // Taken before the move below leaves backend empty.
        auto state = backend->state();
        auto terminal = tui::Terminal::with_backend(std::move(backend), false);
        EXPECT_TRUE(terminal);
        terminal->set_colour_depth(colours.depth);
        EXPECT_TRUE(terminal->draw([&](tui::Buffer& buf) { screen.draw(buf, colours.palette, true); }));
        return state->written;
    };
    // Colour off (NO_COLOR, --color never, a dumb terminal) and the mono theme: bold only.
    for (const ScreenColours& colours :
         {screen_colours("never", "colorblind", tui::ColourDepth::Direct),
          screen_colours("auto", "default", tui::ColourDepth::None),
          screen_colours("always", "mono", tui::ColourDepth::Direct)}) {
        const auto sgr = sgr_of(frame(colours));
        // With no sequences at all, the loop below would pass without checking anything.
        ASSERT_FALSE(sgr.empty());
        for (const std::string& params : sgr) EXPECT_TRUE(params == "0" || params == "0;1") << params;
    }
    // The colour-blind palette in 24-bit, in 256 colours, and its 16-colour fallback.
    const std::string direct = frame(screen_colours("auto", "colorblind", tui::ColourDepth::Direct));
    // 38;2;r;g;b sets a 24-bit foreground. The leading 0 resets first, so the style does not
    // depend on what was set before it.
    EXPECT_NE(direct.find("\x1b[0;38;2;230;159;0m-Foe"), std::string::npos);   // the other side, orange
    EXPECT_NE(direct.find("\x1b[0;1;38;2;86;180;233m+Me"), std::string::npos);  // the player, sky blue
    const std::string indexed = frame(screen_colours("auto", "colorblind", tui::ColourDepth::Indexed));
    // 38;5;n picks from the 256-colour table: 178 = 16 + 36*4 + 6*3 + 0 is the cube entry
    // 215,175,0, close to the orange 230,159,0.
    EXPECT_NE(indexed.find("\x1b[0;38;5;178m-Foe"), std::string::npos);
    const std::string basic = frame(screen_colours("auto", "colorblind", tui::ColourDepth::Basic));
    // 33 is the basic yellow. That "38;" appears nowhere in the frame shows no extended foreground
    // colour is left at this depth.
    EXPECT_NE(basic.find("\x1b[0;33m-Foe"), std::string::npos);
    EXPECT_EQ(basic.find("38;"), std::string::npos);
}

}  // namespace
}  // namespace lanewatch
