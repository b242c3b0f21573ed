/*
 * Checks how game events become coloured lines and how those lines fill the events box.
 * make_event_context first finds the player's own name and team in the roster. name_style and
 * event_line then use that context to colour a name, or a whole event, by side, and entity_label
 * shortens turret names. The last tests go through render_events and render_events_page, which put
 * the lines newest first into a bordered buffer. Most tests share the roster below, so changing a
 * team there changes the expected styles in several of them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "views/events_panel.hpp"
#include "views/screen.hpp"
#include "views/themes.hpp"

namespace lanewatch {
namespace {

using tui::Color;

// These are the styles the default palette must give for each relation to the player. They are
// written out here rather than read from the palette, so a change of its colours fails the tests.
const tui::Style kOwn = tui::fg(Color::LightBlue).with_bold();
const tui::Style kAlly = tui::fg(Color::Blue);
const tui::Style kEnemy = tui::fg(Color::Red);
const tui::Style kUnknown = tui::fg(Color::Gray);
const tui::Style kPlain{};

// A full turret name of the CHAOS side. It serves both the label tests, which shorten it, and the
// style tests, which read the side from it.
const std::string kTurret = "Turret_TChaos_L1_P3_3651523688_1";

// Sets only the name and the team and leaves the other fields at their defaults.
LivePlayer player(std::string name, std::string team) {
    LivePlayer p;
    p.name = std::move(name);
    p.team = std::move(team);
    return p;
}

std::vector<LivePlayer> roster() {
    // The first three names have a part after "#", which must be cut before names are compared.
    // The last two players have an empty team, which is different from not being in the list.
    return {player("Me#EUW", "ORDER"), player("Ally#1", "ORDER"), player("Foe#2", "CHAOS"),
            player("Sideless", ""), player("Drifter", "")};
}

// Turns a line into plain pairs, so that one comparison covers the number, order, text and style
// of its spans.
std::vector<std::pair<std::string, tui::Style>> spans_of(const tui::Line& line) {
    std::vector<std::pair<std::string, tui::Style>> out;
    for (const auto& span : line.spans) {
        out.emplace_back(span.text, span.style);
    }
    return out;
}

TEST(EventsContext, OwnNameAndTeam) {
    const auto players = roster();
    const struct {
        const char* active;
        std::string own_name;
        // nullopt means the player was not found in the list, while an empty string means the
        // player was found but has no side. name_style treats the two differently.
        std::optional<std::string> own_team;
    } cases[] = {
        {"Me#EUW", "Me", "ORDER"},
        {"Foe#other-tag", "Foe", "CHAOS"},  // only the part before "#" is compared
        {"Sideless", "Sideless", ""},       // a summoner name without "#" is used whole
        {"Ghost#1", "Ghost", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const EventContext context = make_event_context(players, c.active, test::kDefaultPalette);
        EXPECT_EQ(context.own_name, c.own_name) << c.active;
        EXPECT_EQ(context.own_team, c.own_team) << c.active;
        // The palette travels with the context, so the functions that style names and lines need
        // no further argument for it.
        EXPECT_EQ(context.palette.muted, tui::fg(Color::Gray));
    }
}

TEST(EventsContext, EmptyOwnNameNeverMatchesANamelessPlayer) {
    const std::vector<LivePlayer> players = {player("", "ORDER")};
    // Without a guard the empty own name would equal the nameless player's and take over the ORDER
    // team. "#tag" leads to the same case, since nothing stands before its "#".
    EXPECT_EQ(make_event_context(players, "", test::kDefaultPalette).own_team, std::nullopt);
    EXPECT_EQ(make_event_context(players, "#tag", test::kDefaultPalette).own_team, std::nullopt);
}

// The label is shortened only if the whole name has the turret shape, and other texts come back
// unchanged. The near misses each break one part: something added after or before, a side other
// than TChaos or TOrder, a missing digit after "L", and a trailing line feed.
TEST(EventsNames, TurretLabel) {
    const struct {
        std::string name;
        std::string label;
    } cases[] = {
        {kTurret, "Turret"},
        {"Turret_TOrder_L0_P1_4_5", "Turret"},
        {kTurret + "_X", kTurret + "_X"},
        {"x" + kTurret, "x" + kTurret},
        {"Turret_TBlue_L1_P3_1_2", "Turret_TBlue_L1_P3_1_2"},
        {"Turret_TOrder_L_P1_4_5", "Turret_TOrder_L_P1_4_5"},
        {"Turret_TOrder_L1_P1_4_5\n", "Turret_TOrder_L1_P1_4_5\n"},
        {"Foe", "Foe"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entity_label(c.name), c.label) << c.name;
    }
}

TEST(EventsNames, StyleBySide) {
    const auto players = roster();
    const EventContext order = make_event_context(players, "Me#EUW", test::kDefaultPalette);
    const EventContext chaos = make_event_context(players, "Foe#2", test::kDefaultPalette);
    // This player is not in the list, so the own name is known but the own team is not. Apart from
    // the own name, every name in the table is then of unknown side.
    const EventContext nobody = make_event_context(players, "Ghost#1", test::kDefaultPalette);
    const EventContext sideless = make_event_context(players, "Sideless", test::kDefaultPalette);
    // One expected style for each of the four viewers. The own name comes first, then the team
    // listed for a player, then the side written in a minion or turret name: T100 and TOrder go
    // with ORDER, T200 and TChaos with CHAOS. What has no side at all stays unknown.
    const struct {
        std::string name;
        tui::Style as_order, as_chaos, as_nobody, as_sideless;
    } cases[] = {
        {"Me", kOwn, kEnemy, kUnknown, kEnemy},
        {"Foe", kEnemy, kOwn, kUnknown, kEnemy},
        {"Ally", kAlly, kEnemy, kUnknown, kEnemy},
        {"Ghost", kUnknown, kUnknown, kOwn, kUnknown},
        {"Sideless", kUnknown, kUnknown, kUnknown, kOwn},
        {"Drifter", kUnknown, kUnknown, kUnknown, kAlly},
        {"Me#EUW", kUnknown, kUnknown, kUnknown, kUnknown},  // event names carry no tag line
        {"Minion_T200L0S01N0003", kEnemy, kAlly, kUnknown, kEnemy},
        {"Minion_T100L1S02N0001", kAlly, kEnemy, kUnknown, kEnemy},
        {kTurret, kEnemy, kAlly, kUnknown, kEnemy},
        {"Turret_TOrder_L0_P1_4_5", kAlly, kEnemy, kUnknown, kEnemy},
        {"SRU_Baron", kUnknown, kUnknown, kUnknown, kUnknown},
        {"", kUnknown, kUnknown, kUnknown, kUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(name_style(c.name, order), c.as_order);
        EXPECT_EQ(name_style(c.name, chaos), c.as_chaos);
        EXPECT_EQ(name_style(c.name, nobody), c.as_nobody);
        // An own team of "" is known: another sideless name is on it, a named side is against it.
        EXPECT_EQ(name_style(c.name, sideless), c.as_sideless);
    }
    // A player's listed team outranks what the name looks like.
    const std::vector<LivePlayer> odd = {player("Me", "ORDER"), player("T200fan", "ORDER")};
    // The text "T200" in this name would suggest the other side, but the roster lists the player
    // under ORDER.
    EXPECT_EQ(name_style("T200fan", make_event_context(odd, "Me", test::kDefaultPalette)), kAlly);
}

// A line starts with the time stamp, and names carry "+" for the own side, "-" for the enemy and
// no sign when the side is unknown, so sides can be told apart without colour. The verb between
// names is unstyled.
TEST(EventsLines, EveryKind) {
    const auto players = roster();
    const EventContext context = make_event_context(players, "Me#EUW", test::kDefaultPalette);
    const tui::Style stamp = tui::fg(Color::Gray);
    const tui::Style headline = tui::fg(Color::White).with_bold();
    using Spans = std::vector<std::pair<std::string, tui::Style>>;
    // The context belongs to "Me" on ORDER, so the expected styles are seen from there. Assisters
    // are only counted, as in " (+2)", and the count is left out when there are none. An empty
    // dragon type still leaves the space before "Dragon".
    const struct {
        const char* name;
        GameEvent event;
        Spans spans;
    } cases[] = {
        {"turret kills the player",
         events::ChampionKill{.time = 65.9, .killer = kTurret, .victim = "Me", .assisters = {}},
         {{"[1:05] ", stamp}, {"-Turret", kEnemy}, {" killed ", kPlain}, {"+Me", kOwn}}},
        {"kill with assists",
         events::ChampionKill{.time = 3725, .killer = "Me", .victim = "Foe", .assisters = {"Ally", "Sideless"}},
         {{"[62:05] ", stamp}, {"+Me", kOwn}, {" killed ", kPlain}, {"-Foe", kEnemy}, {" (+2)", kPlain}}},
        {"dragon", events::DragonKill{.time = 600, .killer = "Foe", .dragon_type = "Fire"},
         {{"[10:00] ", stamp}, {"-Foe", kEnemy}, {" slew ", kPlain}, {"Fire Dragon", tui::fg(Color::Green)}}},
        {"dragon without type", events::DragonKill{.time = 0, .killer = "", .dragon_type = ""},
         {{"[0:00] ", stamp}, {"", kUnknown}, {" slew ", kPlain}, {" Dragon", tui::fg(Color::Green)}}},
        {"baron", events::BaronKill{.time = 1500, .killer = "Ally"},
         {{"[25:00] ", stamp}, {"+Ally", kAlly}, {" slew ", kPlain}, {"Baron Nashor", tui::fg(Color::Magenta)}}},
        {"herald", events::HeraldKill{.time = 480.5, .killer = "Me"},
         {{"[8:00] ", stamp}, {"+Me", kOwn}, {" slew ", kPlain}, {"Rift Herald", tui::fg(Color::Magenta)}}},
        {"turret, its name not shown",
         events::TurretKilled{.time = 700, .killer = "Minion_T200L0S01N0003", .turret = kTurret},
         {{"[11:40] ", stamp}, {"-Minion_T200L0S01N0003", kEnemy}, {" destroyed a turret", kPlain}}},
        {"inhibitor", events::InhibKilled{.time = 1201, .killer = "Ally"},
         {{"[20:01] ", stamp}, {"+Ally", kAlly}, {" destroyed an inhibitor", kPlain}}},
        {"multikill", events::Multikill{.time = 900, .killer = "Foe", .streak = 3},
         {{"[15:00] ", stamp}, {"-Foe", kEnemy}, {" got a Triple Kill!", kEnemy}}},
        {"ace by own team", events::Ace{.time = 901, .acing_team = "ORDER"},
         {{"[15:01] ", stamp}, {"+ORDER team aced!", kAlly}}},
        {"ace against", events::Ace{.time = 902, .acing_team = "CHAOS"},
         {{"[15:02] ", stamp}, {"-CHAOS team aced!", kEnemy}}},
        {"ace without team", events::Ace{.time = 903, .acing_team = ""},
         {{"[15:03] ", stamp}, {" team aced!", kUnknown}}},
        {"game start", events::GameStart{.time = 0.4}, {{"[0:00] ", stamp}, {"Game Start!", headline}}},
        {"game end", events::GameEnd{.time = 1800, .result = "Win"},
         {{"[30:00] ", stamp}, {"Game Over — Win", headline}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = event_line(c.event, context);
        // The result is optional, because some events have no line. It must be checked before the
        // spans are read.
        ASSERT_TRUE(line);
        EXPECT_EQ(spans_of(*line), c.spans);
    }
    // An event of an unhandled kind gives no line at all rather than an empty one, so it takes up
    // no row in the box.
    EXPECT_FALSE(event_line(events::Other{.time = 66, .name = "FirstBlood"}, context));
    // Read into variants of their own for the match panel, they stay out of the feed.
    for (const GameEvent& event : std::vector<GameEvent>{
             events::FirstBlood{66, "Mid"}, events::FirstBrick{700, "Mid"},
             events::InhibRespawningSoon{1900, "Barracks_T2_L1"}, events::InhibRespawned{1950, "Barracks_T2_L1"},
             events::HordeKill{360, "Mid", false}}) {
        EXPECT_FALSE(event_line(event, context)) << event.index();
    }
}

// Only streaks of 2 to 5 have a name of their own. Everything else, including 0, 1 and negative
// numbers, falls back to "Multi Kill".
TEST(EventsLines, StreakNames) {
    const struct {
        std::int64_t streak;
        const char* text;
    } cases[] = {{2, " got a Double Kill!"}, {3, " got a Triple Kill!"}, {4, " got a Quadra Kill!"},
                 {5, " got a Penta Kill!"},  {0, " got a Multi Kill!"},  {1, " got a Multi Kill!"},
                 {6, " got a Multi Kill!"},  {-2, " got a Multi Kill!"}};
    const auto players = roster();
    const EventContext context = make_event_context(players, "Me#EUW", test::kDefaultPalette);
    for (const auto& c : cases) {
        const auto line = event_line(events::Multikill{.time = 1, .killer = "Me", .streak = c.streak}, context);
        ASSERT_TRUE(line);
        // The three spans are the stamp, the killer and the phrase. The check comes first because
        // the next lines index the third.
        ASSERT_EQ(line->spans.size(), 3u);
        EXPECT_EQ(line->spans[2].text, c.text) << c.streak;
        // The phrase takes the killer's style, here the player's own.
        EXPECT_EQ(line->spans[2].style, kOwn);
    }
}

TEST(EventsLines, AceSeenFromEitherSide) {
    const auto players = roster();
    const auto ace = events::Ace{.time = 10, .acing_team = "CHAOS"};
    const struct {
        const char* active;
        tui::Style style;
    } cases[] = {{"Foe#2", kAlly}, {"Me#EUW", kEnemy}, {"Ghost#1", kUnknown}, {"Sideless", kEnemy}};
    // The stamp is the same for all viewers, so only the last span, the team phrase, is compared.
    // For "Sideless" the own team is known to be empty and differs from CHAOS, so the ace counts
    // as the enemy's. For "Ghost" no team is known and neither side applies.
    for (const auto& c : cases) {
        const auto line = event_line(ace, make_event_context(players, c.active, test::kDefaultPalette));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->spans.back().style, c.style) << c.active;
    }
    // An own team of "" equal to an empty acing team still counts as one's own.
    const auto own_empty = event_line(events::Ace{.time = 10, .acing_team = ""}, make_event_context(players, "Sideless", test::kDefaultPalette));
    // Seen by a player of ORDER, the same event has the unknown style, as the "ace without team"
    // case above shows. Equality with the own team therefore has to be tested before an empty team
    // is treated as unknown.
    EXPECT_EQ(own_empty->spans.back().style, kAlly);
}

// Seconds are cut, not rounded, so 65.9 gives 1:05, and minutes run on past 60. A negative time
// has one sign in front, and -0.5 becomes plain 0:00. NaN counts as 0. A huge time is held at the
// largest 64-bit integer, 9223372036854775807 seconds, which is 153722867280912930 minutes and 7
// seconds.
TEST(EventsLines, TimeStamps) {
    const struct {
        double time;
        const char* stamp;
    } cases[] = {{0, "[0:00] "},       {59.99, "[0:59] "},     {60, "[1:00] "},
                 {65.9, "[1:05] "},    {3725, "[62:05] "},     {6000, "[100:00] "},
                 {-0.5, "[0:00] "},    {-65.9, "[-1:05] "},    {std::nan(""), "[0:00] "},
                 {1e300, "[153722867280912930:07] "}};
    // An empty roster and name will do, since a game start names nobody.
    const EventContext context = make_event_context({}, "", test::kDefaultPalette);
    for (const auto& c : cases) {
        const auto line = event_line(events::GameStart{.time = c.time}, context);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->spans.front().text, c.stamp) << c.time;
    }
}

TEST(EventsPanel, NewestFirstInsideTheBox) {
    const auto players = roster();
    // The list runs from oldest to newest and the box shows it reversed. The last entry has no
    // line, so the kill before it must land on the first row with no gap above.
    const std::vector<GameEvent> list = {
        events::GameStart{.time = 0},
        events::ChampionKill{.time = 65.9, .killer = kTurret, .victim = "Me", .assisters = {}},
        events::Other{.time = 66, .name = "FirstBlood"},
    };
    tui::Buffer buf({0, 0, 30, 5});
    render_events(buf, buf.area(), list, players, "Me#EUW", test::kDefaultPalette);
    const std::vector<std::string> expected = {
        "┌ Events ────────────────────┐",
        "│[1:05] -Turret killed +Me   │",
        "│[0:00] Game Start!          │",
        "│                            │",
        "└────────────────────────────┘",
    };
    EXPECT_EQ(buf.lines(), expected);
    // The border and the title are unstyled in this panel.
    EXPECT_EQ(test::style_at(buf, 0, 0), kPlain);
    EXPECT_EQ(test::style_at(buf, 2, 0), kPlain);
    EXPECT_EQ(test::style_at(buf, 1, 1), tui::fg(Color::Gray));
    // The stamp "[1:05] " fills columns 1 to 7, so the killer starts at 8. "-Turret" and " killed
    // " take 15 more cells, which puts the victim at 23.
    EXPECT_EQ(test::style_at(buf, 8, 1), kEnemy);
    EXPECT_EQ(test::style_at(buf, 23, 1), kOwn);
    EXPECT_EQ(test::style_at(buf, 8, 2), tui::fg(Color::White).with_bold());
}

TEST(EventsPanel, OldestEntriesDropOffTheBottomAndLongLinesAreCut) {
    std::vector<GameEvent> list;
    // The aces fall on whole minutes from 0:00 to 9:00, so each stamp tells which entry it belongs
    // to.
    for (int i = 0; i < 10; ++i) {
        list.push_back(events::Ace{.time = 60.0 * i, .acing_team = "CHAOS"});
    }
    list.push_back(events::ChampionKill{.time = 700, .killer = "A_very_long_killer_name", .victim = "Foe", .assisters = {}});
    // The border leaves 3 rows of 22 cells for 11 events. Only the kill at 11:40 and the aces of
    // 9:00 and 8:00 fit, and a long line is cut in mid-word without a mark.
    tui::Buffer buf({0, 0, 24, 5});
    render_events(buf, buf.area(), list, roster(), "Me#EUW", test::kDefaultPalette);
    const std::vector<std::string> expected = {
        "┌ Events ──────────────┐",
        "│[11:40] A_very_long_ki│",
        "│[9:00] -CHAOS team ace│",
        "│[8:00] -CHAOS team ace│",
        "└──────────────────────┘",
    };
    EXPECT_EQ(buf.lines(), expected);
}

TEST(EventsPanel, NoEventsIsAnEmptyBox) {
    tui::Buffer buf({0, 0, 12, 3});
    // With an empty list, roster and name the box and its title are still drawn.
    render_events(buf, buf.area(), {}, {}, "", test::kDefaultPalette);
    const std::vector<std::string> expected = {"┌ Events ──┐", "│          │", "└──────────┘"};
    EXPECT_EQ(buf.lines(), expected);
}

TEST(EventsPanel, PagesReachTheOldestEventAndNameTheirRange) {
    // 57 shown events (and unshown ones between them), oldest first as the API lists them.
    std::vector<GameEvent> list;
    // The unshown events sit between the shown ones, so a page that counted list entries instead
    // of lines would come out with the wrong rows and range.
    for (int i = 0; i < 57; ++i) {
        list.push_back(events::Ace{.time = 60.0 * i, .acing_team = "CHAOS"});
        list.push_back(events::Other{.time = 60.0 * i, .name = "FirstBlood"});
    }
    // Put at the front because the list must run from oldest to newest. The first ace also has
    // time 0, so only the position in the list decides which of the two comes last on screen.
    list.insert(list.begin(), events::GameStart{.time = 0});
    ASSERT_EQ(shown_event_count(list), 58u);
    tui::Buffer buf({0, 0, 30, 23});
    // The 23 rows less the top and bottom border.
    ASSERT_EQ(events_page_rows(buf.area()), 21u);
    // The number after the player's name is how many of the newest shown events to skip. With 0
    // the page starts at the last ace, i = 56, stamped 56:00.
    render_events_page(buf, buf.area(), list, roster(), "Me#EUW", 0, test::kDefaultPalette);
    EXPECT_EQ(buf.lines()[0], "┌ Events 1–21 of 58 ─────────┐");
    EXPECT_EQ(buf.lines()[1], "│[56:00] -CHAOS team aced!   │");
    // The buffer is used again, so it is emptied first: cells the next page doesn't write would
    // otherwise keep the old text.
    buf.reset();
    // Skipping 37 of the 58 leaves exactly one full page, numbered 38 to 58. Its first row is the
    // ace 37 places before the newest, i = 19, hence 19:00.
    render_events_page(buf, buf.area(), list, roster(), "Me#EUW", 58 - 21, test::kDefaultPalette);
    EXPECT_EQ(buf.lines()[0], "┌ Events 38–58 of 58 ────────┐");
    EXPECT_EQ(buf.lines()[1], "│[19:00] -CHAOS team aced!   │");
    EXPECT_EQ(buf.lines()[20], "│[0:00] -CHAOS team aced!    │");
    EXPECT_EQ(buf.lines()[21], "│[0:00] Game Start!          │");  // the oldest, on the last row
    buf.reset();
    render_events_page(buf, buf.area(), {}, {}, "", 0, test::kDefaultPalette);
    // With nothing to show the title has no range, so "1–0 of 0" never appears.
    EXPECT_EQ(buf.lines()[0], "┌ Events ────────────────────┐");
}

}  // namespace
}  // namespace lanewatch
