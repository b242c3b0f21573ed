/*
 * Checks how recorded matches become grouped medians, and how those are printed as a text table or
 * as CSV. Records built by match() reach figures_by as pointers, or as GameStats worked out
 * beforehand, and the resulting Figures go on to figures_text and figures_csv. figures_output
 * covers the same path in one call, from a HistoryFile and a filter. Several tests compare whole
 * outputs, so a change in rounding, column width or row order shows up here.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history_view/figures.hpp"
#include "history_view/run_history.hpp"

namespace lanewatch::history {
namespace {

// The API figures are not set here, so a test that needs the difference to the opponent fills them
// in afterwards.
Record match(std::string champion, std::string role, MatchResult result, std::optional<std::int64_t> cs_at_10,
             std::optional<std::int64_t> cs_at_15, double cs_per_min, std::string opponent = "",
             std::string mode = "CLASSIC") {
    Record r;
    r.champion = std::move(champion);
    r.role = std::move(role);
    r.result = result;
    r.cs_at_10 = cs_at_10;
    r.cs_at_15 = cs_at_15;
    r.cs_per_min = cs_per_min;
    r.opponent_champion = std::move(opponent);
    r.game_mode = std::move(mode);
    return r;
}

constexpr auto kWin = MatchResult::Win;
constexpr auto kLoss = MatchResult::Loss;

// Four finished Classic Ahri matches with known medians, one unfinished and one without a
// result, an ARAM match, and a Zyra match.
const std::vector<Record> kHistory = {
    match("Ahri", "MIDDLE", kWin, 80, 130, 7.0, "Zed"),
    match("Ahri", "MIDDLE", kLoss, 70, 120, 6.0, "Zed"),
    match("Ahri", "MIDDLE", kWin, 90, std::nullopt, 8.0, "Syndra"),
    match("Ahri", "MIDDLE", kWin, 85, 140, 7.4),
    match("Ahri", "MIDDLE", MatchResult::Unfinished, 10, std::nullopt, 1.0, "Zed"),
    match("Ahri", "MIDDLE", MatchResult::Unknown, 99, 150, 9.9, "Zed"),
    match("Ahri", "", kWin, std::nullopt, std::nullopt, 12.0, "", "ARAM"),
    match("Zyra", "UTILITY", kLoss, 20, 30, 1.5, "Lux"),
};

// The pointers refer to the elements of the vector passed in, so it must outlive the result and
// must not grow meanwhile. A temporary argument would leave them dangling.
std::vector<const Record*> all(const std::vector<Record>& records) {
    std::vector<const Record*> out;
    for (const auto& r : records) out.push_back(&r);
    return out;
}

TEST(Figures, MediansOfTheFinishedMatchesByChampion) {
    const auto games = all(kHistory);
    // The default options group by champion and take Classic games only.
    const Figures figures = figures_by(games, {});
    EXPECT_EQ(figures.mode, "Classic");
    // Ahri's unfinished match and the one with an unknown result. The ARAM match is dropped by its
    // mode and does not count here.
    EXPECT_EQ(figures.not_finished, 2U);
    EXPECT_EQ(figures.ungrouped, 0U);
    ASSERT_EQ(figures.groups.size(), 2U);
    const GroupFigures& ahri = figures.groups[0];
    EXPECT_EQ(ahri.name, "Ahri");
    EXPECT_EQ(ahri.games, 4U);
    EXPECT_EQ(ahri.wins, 3U);
    EXPECT_DOUBLE_EQ(ahri.win_rate, 0.75);
    EXPECT_EQ(ahri.cs_at_10, 82.5);  // 70, 80, 85, 90
    // The two middle shares, 80/107 and 85/107, average to 82.5/107. A record without its own
    // maximum is measured against 107.
    EXPECT_DOUBLE_EQ(*ahri.share_of_max_at_10, 82.5 / 107.0);
    EXPECT_EQ(ahri.cs_at_15, 130.0);  // 120, 130, 140: the short match has none
    // Of 6.0, 7.0, 7.4 and 8.0 the middle two average to 7.2. Two of the excluded matches have
    // higher rates, 9.9 and 12.0, so letting either in would also change the best.
    EXPECT_DOUBLE_EQ(*ahri.cs_per_min, 7.2);
    EXPECT_EQ(ahri.best_cs_per_min, 8.0);
    EXPECT_EQ(ahri.cs_diff_at_10, std::nullopt);  // these records keep no API CS@10

    // A CS median shows a decimal only when it has one, so 82.5 stands above 20. Shares are
    // rounded to whole percent (20/107 is 18.7, shown as 19%), and a figure without data is a
    // dash.
    EXPECT_EQ(figures_text(figures),
              "Champion  Games  Wins  Win %  CS@10  of max  CS@15  CS/min  Best  vs Opp@10\n"
              "Ahri          4     3    75%   82.5     77%    130     7.2   8.0          -\n"
              "Zyra          1     0     0%     20     19%     30     1.5   1.5          -\n"
              "\n"
              "Finished Classic games only. vs Opp@10: the median CS difference at 10:00, from the API's "
              "figures (in steps of 10).\n"
              "2 unfinished or without a result left out.\n");
}

TEST(Figures, GroupsByOpponentAndRole) {
    const auto games = all(kHistory);
    const Figures by_opponent = figures_by(games, {.by = GroupBy::Opponent});
    std::vector<std::pair<std::string, std::size_t>> groups;
    for (const auto& g : by_opponent.groups) groups.emplace_back(g.name, g.games);
    // Groups with more games come first, then names decide: Lux precedes Syndra although Syndra's
    // match is earlier in the history. Zed has 2 games, not 4, because the unfinished match and
    // the one without a result are out.
    EXPECT_EQ(groups, (decltype(groups){{"Zed", 2}, {"Lux", 1}, {"Syndra", 1}}));
    EXPECT_EQ(by_opponent.ungrouped, 1U);
    EXPECT_NE(figures_text(by_opponent).find("1 without a lane opponent left out.\n"), std::string::npos);

    const Figures by_role = figures_by(games, {.by = GroupBy::Role});
    ASSERT_EQ(by_role.groups.size(), 2U);
    EXPECT_EQ(by_role.groups[0].name, "Mid");
    EXPECT_EQ(by_role.groups[1].name, "Support");
}

TEST(Figures, NamedModes) {
    const std::vector<Record> history = {match("Ahri", "", kWin, std::nullopt, std::nullopt, 12.0, "", "ARAM"),
                                         match("Ahri", "", kLoss, std::nullopt, std::nullopt, 2.0, "", "CHERRY"),
                                         match("Ahri", "MIDDLE", kWin, 80, 130, 7.0)};
    const auto games = all(history);
    struct Case {
        std::string mode;
        std::string shown;
        std::optional<double> cs_per_min;
    };
    // A mode is found by its shown name or its stored key, in upper or lower case: Arena and
    // cherry both pick the CHERRY match. URF has no match here, but its name is still kept for the
    // message.
    for (const Case& c : {Case{"aram", "ARAM", 12.0}, Case{"Arena", "Arena", 2.0}, Case{"cherry", "Arena", 2.0},
                          Case{"classic", "Classic", 7.0}, Case{"URF", "URF", std::nullopt}}) {
        const Figures figures = figures_by(games, {.by = GroupBy::Champion, .mode = c.mode});
        EXPECT_EQ(figures.mode, c.shown) << c.mode;
        // No mode has more than one match here, so the median is that match's own rate.
        EXPECT_EQ(figures.groups.empty() ? std::nullopt : figures.groups[0].cs_per_min, c.cs_per_min) << c.mode;
    }
    // With no groups the text is this one sentence, without a header row or notes.
    EXPECT_EQ(figures_text(figures_by(games, {.mode = "URF"})), "No finished URF games.\n");
}

TEST(Figures, DifferenceToTheOpponentFromTheApiFigures) {
    std::vector<Record> records(3, match("Ahri", "MIDDLE", kWin, 88, 130, 7.0, "Zed"));
    std::vector<GameStats> games;
    // figures_by also accepts stats that are already worked out, so the API figures and the
    // maximum can be set per game after game_stats.
    for (const auto& r : records) games.push_back(game_stats(r));
    games[0].api_cs_at_10 = 80, games[0].opponent_api_cs_at_10 = 70;  // +10
    games[1].api_cs_at_10 = 60, games[1].opponent_api_cs_at_10 = 80;  // -20
    games[2].api_cs_at_10 = 80;                                        // no opponent figure
    games[2].max_at_10 = 110;
    const Figures figures = figures_by(games, {.by = GroupBy::Opponent});
    ASSERT_EQ(figures.groups.size(), 1U);
    // The median of +10 and -20. The third game has no opponent figure and takes no part in it,
    // though it still counts in the group's other figures.
    EXPECT_EQ(figures.groups[0].cs_diff_at_10, -5.0);
    EXPECT_DOUBLE_EQ(*figures.groups[0].share_of_max_at_10, 88.0 / 107.0);  // 88/107, 88/107, 88/110
    EXPECT_NE(figures_text(figures).find("  -5\n"), std::string::npos);
    // This is a number cell, so its minus sign gets no apostrophe, unlike a name that starts with
    // one.
    EXPECT_NE(figures_csv(figures).find(",-5\r\n"), std::string::npos);
}

// `--history --by` with the filters: the records' own API figures give the difference at 10.
TEST(Figures, AsTheCommandLineAsksForThem) {
    HistoryFile file;
    file.records = kHistory;
    file.records[0].api_cs_at_10 = 80, file.records[0].opponent_cs_at_10 = 70;  // +10
    file.records[1].api_cs_at_10 = 60, file.records[1].opponent_cs_at_10 = 80;  // -20
    file.records[2].api_cs_at_10 = 90, file.records[2].opponent_cs_at_10 = 60;  // +30
    // The last argument chooses the format: false gives the text table, true the CSV. The median
    // of +10, -20 and +30 is shown with its plus sign; the fourth finished game has no API
    // figures.
    EXPECT_EQ(figures_output(file, {.champion = "ahri"}, GroupBy::Champion, false),
              "Champion  Games  Wins  Win %  CS@10  of max  CS@15  CS/min  Best  vs Opp@10\n"
              "Ahri          4     3    75%   82.5     77%    130     7.2   8.0        +10\n"
              "\n"
              "Finished Classic games only. vs Opp@10: the median CS difference at 10:00, from the API's "
              "figures (in steps of 10).\n"
              "2 unfinished or without a result left out.\n");
    // In the CSV percentages have one decimal and no sign (20/107 is 18.7), a missing figure is an
    // empty cell, and the notes under the text table are left out.
    EXPECT_EQ(figures_output(file, {.role = "support"}, GroupBy::Role, true),
              "Role,Games,Wins,Win %,CS@10,CS@10 % of max,CS@15,CS/min,Best CS/min,CS diff @10 (API)\r\n"
              "Support,1,0,0.0,20,18.7,30,1.5,1.5,\r\n");
    // A named mode: only its games, whose groups here have no role.
    EXPECT_EQ(figures_output(file, {.mode = "aram"}, GroupBy::Champion, true),
              "Champion,Games,Wins,Win %,CS@10,CS@10 % of max,CS@15,CS/min,Best CS/min,CS diff @10 (API)\r\n"
              "Ahri,1,1,100.0,,,,12.0,12.0,\r\n");
}

TEST(Figures, CsvQuotesAndDisarmsFormulas) {
    const std::vector<Record> history = {match("=HYPERLINK(\"x\")", "MIDDLE", kWin, 80, 130, 7.25),
                                         match("Kai'Sa, the Daughter", "BOTTOM", kLoss, 81, std::nullopt, 8.0),
                                         match("-1+2", "TOP", kLoss, std::nullopt, std::nullopt, 6.0)};
    const auto games = all(history);
    // Each group has one game, so the names set the order: "-", then "=", then "K". The apostrophe
    // goes inside the quotes that the field needs for its own quote marks, and 7.25 prints as 7.2.
    EXPECT_EQ(figures_csv(figures_by(games, {})),
              "Champion,Games,Wins,Win %,CS@10,CS@10 % of max,CS@15,CS/min,Best CS/min,CS diff @10 (API)\r\n"
              "'-1+2,1,0,0.0,,,,6.0,6.0,\r\n"
              "\"'=HYPERLINK(\"\"x\"\")\",1,1,100.0,80,74.8,130,7.2,7.2,\r\n"
              "\"Kai'Sa, the Daughter\",1,0,0.0,81,75.7,,8.0,8.0,\r\n");
}

TEST(Figures, GroupByKeys) {
    EXPECT_EQ(group_by_from_key("Champion"), GroupBy::Champion);
    EXPECT_EQ(group_by_from_key("role"), GroupBy::Role);
    EXPECT_EQ(group_by_from_key("OPPONENT"), GroupBy::Opponent);
    // A key that is no grouping gives nullopt rather than a default.
    EXPECT_EQ(group_by_from_key("mode"), std::nullopt);
}

}  // namespace
}  // namespace lanewatch::history
