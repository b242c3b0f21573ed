// Where the match panel stands on the in-game screen, screen size by screen
// size, drawn with a full match: ten players with ranks and parties, a feed of
// events, and a panel with its table, the dead and an inhibitor down.
// LANEWATCH_PRINT_SCREENS=1 prints each screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "views/in_game.hpp"
#include "views/in_game_data.hpp"
#include "views/match_panel.hpp"
#include "views/screen.hpp"
#include "views/themes.hpp"

namespace lanewatch {
namespace {

// Seconds of game time, 25:00 on the clock. The app data, the summary and the panel input all take
// this value, and the countdowns are measured from it, so the three have to stay equal.
constexpr double kNow = 1500.0;

// The strings are taken by value and moved into the member. The summoner record, the queue and the
// ids of champion, tier and division are the same for all ten; only the arguments tell the members
// apart.
PartyMember member(std::string riot_id, std::string champion, Role role, std::string tier, std::string division,
                   std::int32_t lp, std::optional<PartyInfo> party = std::nullopt) {
    PartyMember m;
    m.riot_id = std::move(riot_id);
    m.summoner = Summoner{312, 1, 2, "puuid"};
    m.champion = Champion{1, std::move(champion)};
    m.role = role;
    Rank r;
    r.queue_type.name = "RANKED_SOLO_5x5";
    r.tier = Tier{1, std::move(tier)};
    r.division = Division{1, 1, std::move(division)};
    r.league_points = lp;
    m.rank = r;
    m.party = party;
    return m;
}

// The ten players of the summoners table come from the party data, while the list of live players
// holds just the active one, whose team decides which side is the own one. Riot ids carry a tag
// and the names in the events do not, so a renamed player has to be changed in both forms.
test::InGameData full_match() {
    test::InGameData app;
    PartyGame game;
    // Members of one party share the first number of PartyInfo, and the second is the size of the
    // party: two on this team with {1, 2}, three on the other with {2, 3}.
    game.teams.push_back(Team{100,
                              "blue",
                              {member("Lanewatcher#EUW", "Ahri", Role::MIDDLE, "PLATINUM", "II", 45, PartyInfo{1, 2}),
                               member("Kestrel#7731", "Jinx", Role::BOTTOM, "GOLD", "I", 12, PartyInfo{1, 2}),
                               member("Ironbark#EUW", "Garen", Role::TOP, "SILVER", "III", 88),
                               member("Wildroot#EUW", "Vi", Role::JUNGLE, "GOLD", "IV", 0),
                               member("Mossgrave#EUW", "Thresh", Role::UTILITY, "EMERALD", "IV", 100)}});
    game.teams.push_back(Team{200,
                              "red",
                              {member("Vexmoor#EUW", "Syndra", Role::MIDDLE, "PLATINUM", "I", 67),
                               member("Hollowleaf#EUW", "Nautilus", Role::UTILITY, "GOLD", "II", 31, PartyInfo{2, 3}),
                               member("Stoneweir#EUW", "Caitlyn", Role::BOTTOM, "GOLD", "II", 54, PartyInfo{2, 3}),
                               member("Briarcliff#EUW", "Lee Sin", Role::JUNGLE, "GOLD", "III", 20, PartyInfo{2, 3}),
                               member("Ashfen#EUW", "Darius", Role::TOP, "SILVER", "I", 75)}});
    app.party = party_status::Loaded{game};
    // Oldest first. The multikill at 604 seconds is the line "[10:04] " that the layout test looks
    // for, so its time cannot change alone.
    app.events = {
        events::GameStart{.time = 1.0},
        events::ChampionKill{.time = 195.0, .killer = "Vexmoor", .victim = "Lanewatcher", .assisters = {}},
        events::Multikill{.time = 604.0, .killer = "Kestrel", .streak = 2},
        events::ChampionKill{.time = 1410.0, .killer = "Lanewatcher", .victim = "Hollowleaf", .assisters = {}}};
    LivePlayer me;
    me.name = "Lanewatcher#EUW";
    me.team = "ORDER";
    app.players.push_back(me);
    app.active_name = "Lanewatcher#EUW";
    // Each sample is time, CS per minute and CS: 72 in 10 minutes is 7.2, and 187 in 25 minutes is
    // about 7.5. The last one agrees with the current CS and time set below.
    app.cs_history = {{60.0, 0.0, 0}, {600.0, 7.2, 72}, {1500.0, 7.5, 187}};
    app.cs = 187;
    app.game_time = kNow;
    app.cs_source = CsSource::Api;
    return app;
}

// Filled in by hand and not worked out from the events of full_match(), so the 21 and 14 kills
// need not agree with the two kills in that feed.
MatchSummary late_game() {
    MatchSummary s;
    s.game_time = kNow;
    s.mode = MatchMode::SummonersRift;
    s.own_side = Side::Order;
    // Every row of the panel is switched on, to make it as tall as this match allows.
    s.rows = {true, true, true, true, true, true, true};
    // The last value is a point in game time and not a number of seconds left, hence the sum with
    // kNow. The flag before it is true only for the active player.
    s.deaths = {{"Vexmoor", "Syndra", Side::Chaos, false, kNow + 3.2},
                {"Lanewatcher", "Ahri", Side::Order, true, kNow + 17},
                {"Hollowleaf", "Nautilus", Side::Chaos, false, kNow + 38}};
    // Ends 42 seconds after kNow, which the panel has to show as "soon 0:42".
    s.inhibitors = {{Side::Chaos, Lane::Top, "", kNow + 42, true}};
    s.order.kills = 21;
    s.order.dragons = {{"Fire", false}, {"Water", false}, {"Earth", false}};
    s.order.barons = {1, 0};
    s.order.heralds = {1, 0};
    s.order.grubs = {4, 0};
    s.order.turrets = 8;
    s.order.first_blood = true;
    s.chaos.kills = 14;
    s.chaos.dragons = {{"Air", true}};
    s.chaos.grubs = {2, 1};
    s.chaos.turrets = 3;
    s.chaos.first_brick = true;
    return s;
}

tui::Buffer screen(const test::InGameData& app, const MatchSummary* match, std::uint16_t width, std::uint16_t height) {
    tui::Buffer buf({0, 0, width, height});
    std::optional<MatchPanelInput> input;
    // Without a summary the optional stays empty, and the same app data is drawn with no match
    // panel.
    if (match) input.emplace(MatchPanelInput{*match, kNow});
    render_in_game(buf, buf.area(), app.input(input), test::kDefaultPalette);
    // Only the presence of the variable counts; setting it to 0 prints the screens too.
    if (std::getenv("LANEWATCH_PRINT_SCREENS")) {
        std::cout << width << "x" << height << (match ? " with" : " without") << " the match panel\n";
        for (const std::string& line : buf.lines()) std::cout << line << "\n";
    }
    return buf;
}

// The row of the events panel that holds `text`, as far as the box goes.
std::string event_line(const tui::Buffer& buf, std::string_view text) {
    // The search for the border starts at the text, so the left border is not taken for the right
    // one. The blanks up to the border stay in the result, so comparing two results compares the
    // width of the panel as well as the text. An empty string means that the text is not on the
    // screen.
    const auto at = test::find(buf, text);
    if (!at) return {};
    std::uint16_t right = at->x;
    while (right < buf.area().width && buf.at(right, at->y).symbol() != "│") ++right;
    return test::cells_text(buf, at->x, at->y, static_cast<std::uint16_t>(right - at->x));
}

TEST(MatchLayout, EachScreenSizeKeepsThePanelsReadable) {
    struct Case {
        std::uint16_t width, height;
        bool summoners_whole;  // champion, role, rank and party all shown
        bool match_whole;      // nothing of the match panel cut
    };
    // The two smaller sizes are expected to cut both the summoners and the match panel, and the
    // sizes from 120x40 on to cut neither.
    const Case cases[] = {
        {80, 24, false, false}, {100, 30, false, false}, {120, 40, true, true},
        {160, 50, true, true},  {200, 60, true, true},
    };
    const test::InGameData app = full_match();
    const MatchSummary match = late_game();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const tui::Buffer hidden = screen(app, nullptr, c.width, c.height);
        const tui::Buffer shown = screen(app, &match, c.width, c.height);
        EXPECT_TRUE(test::contains(shown, "┌ Match "));
        // The event lines are as wide as without the panel, up to the wide screens'
        // column.
        const std::string line = event_line(shown, "[10:04] ");
        // Has to come before the comparison: if the event were missing from both screens, two
        // empty strings would count as equal.
        EXPECT_FALSE(line.empty());
        // From this width on the match panel has a column of its own and may narrow the events, so
        // there the line only has to be present.
        if (c.width < kMatchPanelColumnScreen) {
            EXPECT_EQ(line, event_line(hidden, "[10:04] "));
        }
        if (c.summoners_whole) {
            // The last three are as long as any champion, role or rank among the ten players, so
            // if they fit, the others do too.
            for (const char* text : {"Champion", "Role", "Rank", "Nautilus", "UTILITY", "PLATINUM II (45 LP)"}) {
                EXPECT_TRUE(test::contains(shown, text)) << text;
            }
            // The party marks in their column, not cut at the border.
            EXPECT_TRUE(test::contains(shown, "▲"));
        }
        // A box too short says what it leaves out.
        EXPECT_EQ(test::contains(shown, " more") || test::contains(shown, "Inhibitors 1"), !c.match_whole);
        // Checked only where the panel has room for its full rows. The time left on the inhibitor
        // is (kNow + 42) - kNow, shown as 0:42.
        if (c.match_whole) {
            for (const char* text : {"Dead", "Hollowleaf", "Inhibitors down", "soon 0:42", "First brick"}) {
                EXPECT_TRUE(test::contains(shown, text)) << text;
            }
        }
    }
}

}  // namespace
}  // namespace lanewatch
