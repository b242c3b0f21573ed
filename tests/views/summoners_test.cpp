/*
 * Draws the summoners panel for each state of the party data and compares it with framed lines.
 * Small builders make members and ranks with optional parts left out, so that gaps in the data
 * reach the table. The table cases check role order, cut names, team colours and a rank column
 * that grows with its content. The last case calls the rank text and party marker functions
 * directly.
 */
#include "views/summoners.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "views/screen.hpp"
#include "views/themes.hpp"

#include "tui/buffer.hpp"

namespace lanewatch {
namespace {

using tui::Color;

// Returns the rows as text and, when asked, copies the buffer out as well, since the text alone
// carries no styles.
std::vector<std::string> draw(const PartyStatus& status, std::uint16_t width, std::uint16_t height,
                              tui::Buffer* out = nullptr) {
    tui::Buffer buf(tui::Rect{0, 0, width, height});
    render_summoners(buf, buf.area(), status, test::kDefaultPalette);
    if (out) *out = buf;
    return buf.lines();
}

// One line of the panel: the border, the text padded to the inner width, the border.
std::string framed(const std::string& inner, std::size_t inner_width) {
    // The inner text must not be longer than the inner width, or the subtraction goes below zero
    // and asks for a huge string. Counting characters rather than bytes keeps rows with "●" or "ö"
    // aligned.
    return "│" + inner + std::string(inner_width - tui::char_count(inner), ' ') + "│";
}

PartyMember member(std::string riot_id, std::optional<std::int64_t> level, std::string champion, Role role,
                   std::optional<Rank> rank, std::optional<PartyInfo> party) {
    PartyMember m;
    m.riot_id = std::move(riot_id);
    // Without a level the whole summoner record stays unset, which the table shows as an empty
    // Level cell. The other numbers are the same for each member.
    if (level) m.summoner = Summoner{*level, 1, 2, "puuid"};
    m.champion = Champion{1, std::move(champion)};
    m.role = role;
    m.rank = std::move(rank);
    m.party = party;
    return m;
}

// Tier and numeral can each be absent on their own, which is different from having no rank at all:
// the first still shows its points, the second reads "Unranked".
Rank rank(std::optional<std::string> tier, std::optional<std::string> numeral, std::int32_t lp) {
    Rank r;
    r.queue_type.name = "RANKED_SOLO_5x5";
    if (tier) r.tier = Tier{1, *tier};
    if (numeral) r.division = Division{1, 1, *numeral};
    r.league_points = lp;
    return r;
}

TEST(SummonersView, StateLinesInsideTheBox) {
    struct Case {
        PartyStatus status;
        const char* text;
    };
    const Case cases[] = {
        {party_status::Idle{}, "Waiting for game..."},
        {party_status::Loading{}, "Loading summoner data..."},
        {party_status::Retrying{2, 7, 10}, "Loading summoner data... retry 2/7 (next in 10s)"},
        {party_status::Retrying{6, 7, 60}, "Loading summoner data... retry 6/7 (next in 60s)"},
        {party_status::Error{"HTTP status 503"}, "Summoner data error: HTTP status 503"},
    };
    for (const Case& c : cases) {
        const auto lines = draw(c.status, 60, 4);
        // The title part takes 12 cells and the corner one, leaving 47 dashes. They are appended
        // in a loop because the repeating string constructor takes a single char, and this dash is
        // several bytes.
        EXPECT_EQ(lines[0], "┌ Summoners " + std::string() + [] {
            std::string s;
            for (int i = 0; i < 60 - 13; ++i) s += "─";
            return s;
        }() + "┐");
        EXPECT_EQ(lines[1], framed(c.text, 58)) << c.text;
        EXPECT_EQ(lines[2], framed("", 58));
    }
}

TEST(SummonersView, LongErrorIsCutAtTheBorder) {
    tui::Buffer buf;
    const auto lines = draw(party_status::Error{std::string(200, 'x')}, 40, 5, &buf);
    // The prefix is 21 characters, so 38 - 21 = 17 of the x's fit before the border.
    EXPECT_EQ(lines[1], framed("Summoner data error: " + std::string(17, 'x'), 38));
    EXPECT_EQ(lines[2], framed("", 38));  // not wrapped
}

// Members are listed out of role order, with two in the same role, so sorting shows. The data also
// covers a missing level, a negative one, a name longer than its column, and two team names that
// differ only in case.
PartyGame sample_game() {
    PartyGame game;
    game.teams.push_back(Team{
        100,
        "blue",
        {
            member("Kestrel#7731", 30, "Jinx", Role::UTILITY, rank("GOLD", "II", 45), PartyInfo{1, 2}),
            member("Ironbark#EUW", std::nullopt, "Garen", Role::TOP, std::nullopt, std::nullopt),
            member("Averyveryverylongname#1", 412, "Ahri", Role::UNKNOWN, rank(std::nullopt, std::nullopt, 0),
                   PartyInfo{3, 6}),
            member("Wildroot#EUW", 7, "Vi", Role::TOP, std::nullopt, PartyInfo{7, 1}),
        },
    });
    game.teams.push_back(Team{
        200, "Blue", {member("Björnstad#EUW", -1, "Darius", Role::BOTTOM, rank("PLATINUM", "IV", 100), PartyInfo{1, 2})}});
    return game;
}

TEST(SummonersView, TableSortsByRoleAndSizesTheRankColumn) {
    tui::Buffer buf;
    // The inner 75 columns are 18 + 5 + 14 + 8 + 20 + 5 plus five single gaps. Eleven rows leave
    // nine inside the box, one more than the table needs.
    const auto lines = draw(party_status::Loaded{sample_game()}, 77, 11, &buf);
    // Rank column: the longest rank text, "PLATINUM IV (100 LP)", is 20 characters.
    const std::vector<std::string> expected = {
        "Summoner           Level Champion       Role     Rank                 Party",
        "— BLUE team —",
        "Ironbark#EUW             Garen          TOP      Unranked",
        "Wildroot#EUW           7 Vi             TOP      Unranked             ?",
        "Kestrel#7731          30 Jinx           UTILITY  GOLD II (45 LP)      ●",
        "Averyveryverylongn   412 Ahri           UNKNOWN    (0 LP)             ?",
        "— BLUE team —",
        "Björnstad#EUW         -1 Darius         BOTTOM   PLATINUM IV (100 LP) ●",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // TOP comes first, with its two members in the order they were added, then UTILITY, and
        // UNKNOWN last. The long name is cut to 18 characters without an ellipsis.
        EXPECT_EQ(lines[i + 1], framed(expected[i], 75)) << "row " << i;
    }
    EXPECT_EQ(lines[9], framed("", 75));

    const tui::Style header = tui::fg(Color::DarkGray).with_bold();
    EXPECT_EQ(buf.at(1, 1).style, header);
    EXPECT_EQ(buf.at(20, 1).style, header);
    // Both headings are drawn as BLUE, yet only the exact lowercase name gets the blue colour, so
    // the comparison uses the name as given and not the text shown.
    EXPECT_EQ(buf.at(1, 2).style, tui::fg(Color::Blue));  // exactly "blue"
    EXPECT_EQ(buf.at(1, 7).style, tui::fg(Color::Red));   // "Blue"
    EXPECT_EQ(buf.at(1, 3).style, tui::Style{});
    EXPECT_EQ(buf.at(24, 6).style, tui::Style{});
    // The left border, then each column's width followed by its gap, which puts the Party column
    // at x = 71.
    const std::uint16_t party_x = 1 + 18 + 1 + 5 + 1 + 14 + 1 + 8 + 1 + 20 + 1;
    EXPECT_EQ(buf.at(party_x, 4).style, tui::fg(Color::White));    // id 7
    EXPECT_EQ(buf.at(party_x, 5).style, tui::fg(Color::Yellow));   // id 1
    EXPECT_EQ(buf.at(party_x, 6).style, tui::fg(Color::Magenta));  // id 3
    EXPECT_EQ(buf.at(party_x, 3).style, tui::Style{});             // solo
}

TEST(SummonersView, NarrowRankColumnAndCutRows) {
    // No teams: the header alone, with a 4-cell Rank column.
    auto lines = draw(party_status::Loaded{PartyGame{}}, 61, 3);
    // With no ranks to measure, the column falls back to its heading, 4 cells, which makes the
    // inner width 59.
    EXPECT_EQ(lines[1], framed("Summoner           Level Champion       Role     Rank Party", 59));
    EXPECT_EQ(lines[2], "└" + [] { std::string s; for (int i = 0; i < 59; ++i) s += "─"; return s; }() + "┘");

    // Everyone unranked: "Unranked" sets the width. Rows beyond the area are not drawn.
    PartyGame game;
    game.teams.push_back(Team{300, "red", {member("A#1", 1, "X", Role::TOP, std::nullopt, std::nullopt),
                                           member("B#1", 1, "Y", Role::JUNGLE, std::nullopt, std::nullopt)}});
    // Three rows fit inside the box: header, team heading and the first member. The second member
    // is dropped and the bottom border stays intact.
    lines = draw(party_status::Loaded{game}, 65, 5);
    EXPECT_EQ(lines[1], framed("Summoner           Level Champion       Role     Rank     Party", 63));
    EXPECT_EQ(lines[2], framed("— RED team —", 63));
    EXPECT_EQ(lines[3], framed("A#1                    1 X              TOP      Unranked", 63));
    EXPECT_TRUE(lines[4].starts_with("└"));
}

TEST(SummonersView, RankTextAndPartyMarkers) {
    EXPECT_EQ(rank_text(std::nullopt), "Unranked");
    EXPECT_EQ(rank_text(rank("GOLD", "II", 45)), "GOLD II (45 LP)");
    // Tier, a space, numeral, " (": with neither, two spaces lead.
    EXPECT_EQ(rank_text(rank(std::nullopt, std::nullopt, 0)), "  (0 LP)");
    // A missing numeral leaves both of its surrounding spaces, hence the double one, and negative
    // points are printed as they are.
    EXPECT_EQ(rank_text(rank("MASTER", std::nullopt, -3)), "MASTER  (-3 LP)");

    struct Case {
        // Size comes first here, but PartyInfo takes the id first, so the call below swaps them.
        std::uint64_t size, id;
        const char* glyph;
        Color color;
    };
    const Case cases[] = {
        {2, 1, "●", Color::Yellow}, {3, 0, "▲", Color::White},   {4, 2, "■", Color::Cyan},
        {5, 4, "⬟", Color::LightGreen}, {6, 3, "?", Color::Magenta}, {1, 7, "?", Color::White},
        {0, 5, "?", Color::White},
    };
    for (const Case& c : cases) {
        // Size picks the glyph and id the colour, independently. Sizes 2 to 5 have their own
        // shapes, and the others tried here, 0, 1 and 6, give "?". Ids 1 to 4 have their own
        // colours, while 0, 5 and 7 come out white.
        const tui::Span span = party_marker(PartyInfo{c.id, c.size}, test::kDefaultPalette);
        EXPECT_EQ(span.text, c.glyph) << c.size << "/" << c.id;
        EXPECT_EQ(span.style, tui::fg(c.color)) << c.size << "/" << c.id;
    }
    // No party gives an empty, unstyled marker, unlike a party of size 1, which still draws "?".
    const tui::Span solo = party_marker(std::nullopt, test::kDefaultPalette);
    EXPECT_EQ(solo.text, "");
    EXPECT_EQ(solo.style, tui::Style{});
}

}  // namespace
}  // namespace lanewatch
