/*
 * Checks what the match history shows for its records: table cells, filtered selections, CSV
 * export, and the chart and texts of the history screen. game() builds the records, and most
 * functions then take them as pointers with the newest game first. screen_input makes the screen's
 * data from such a list; set_rows and set_figure afterwards replace parts of that same object when
 * the table scrolls or the chart changes its figure. The expected strings fix column order and
 * rounding, so a new or moved column means changing the indexes used here too.
 */
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history_view/table.hpp"

namespace lanewatch::history {
namespace {

// The rate and CS@10 are derived from the CS and the length, so a test that needs other values
// overwrites them afterwards. With zero CS and zero minutes the rate is 0/0, which is NaN.
Record game(std::string ended, std::string champion, std::string role, MatchResult result, std::int64_t cs,
            double minutes) {
    Record r;
    r.ended_at = std::move(ended);
    r.length_s = minutes * 60;
    r.game_mode = "CLASSIC";
    r.player = "Mid#EUW";
    r.champion = std::move(champion);
    r.role = std::move(role);
    r.result = result;
    r.cs = cs;
    r.cs_per_min = static_cast<double>(cs) / minutes;
    r.cs_source = "screen";
    // Minutes are cut to a whole number and the division is integral: 187 CS in 26.35 minutes
    // gives 1870 / 26 = 71. A game shorter than ten minutes keeps no CS@10.
    if (minutes >= 10) r.cs_at_10 = cs * 10 / static_cast<std::int64_t>(minutes);
    return r;
}

TEST(HistoryTable, CellsOfAGame) {
    Record r = game("2026-12-20T17:43:52Z", "Kai'Sa", "BOTTOM", MatchResult::Loss, 187, 26.35);
    r.opponent_champion = "Ezreal";
    r.opponent_cs_per_min = 6.4;
    // Set to exactly 7.1 so that the last cell is 7.1 - 6.4 = +0.7.
    r.cs_per_min = 7.1;
    r.cs_at_15 = 104;
    r.max_at_15 = 170;  // kept: a spawn later than 1:05; the one at 10 is the table's
    r.api_cs_at_10 = 70;
    r.opponent_cs_at_10 = 60;
    // With false the time is shown as stored, in UTC, and cut to the minute. 26.35 minutes become
    // 26:21, and each CS mark stands against its maximum.
    EXPECT_EQ(table_cells(r, false), (std::vector<std::string>{"2026-12-20 17:43", "Classic", "Kai'Sa", "Bot", "Loss",
                                                               "26:21", "187", "7.1", "71/107", "104/170", "+10",
                                                               "+0.7"}));
    // The difference at 10 needs both API figures; an even one has no sign.
    const std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>, std::string> diffs[] = {
        {60, 60, "0"}, {50, 60, "-10"}, {std::nullopt, 60, ""}, {70, std::nullopt, ""}};
    for (const auto& [mine, theirs, cell] : diffs) {
        r.api_cs_at_10 = mine;
        r.opponent_cs_at_10 = theirs;
        EXPECT_EQ(table_cells(r, false)[10], cell);
    }

    Record short_one = game("2026-12-21T08:00:00Z", "Lux", "UTILITY", MatchResult::Unfinished, 20, 6);
    short_one.game_mode = "PRACTICETOOL";
    // Six minutes are too short for either CS mark, so those cells are empty, as are the two
    // comparisons with an opponent. The rate is 20 / 6 = 3.3.
    EXPECT_EQ(table_cells(short_one, false),
              (std::vector<std::string>{"2026-12-21 08:00", "Practice", "Lux", "Support", "Unfinished", "6:00", "20",
                                        "3.3", "", "", "", ""}));

    // Text that is no time, and control characters from outside, are shown harmlessly.
    Record odd = game("yesterday\x1b[2J", "Ah\nri", "", MatchResult::Unknown, 0, 0);
    // Each control character becomes one U+FFFD (EF BF BD in UTF-8), so an escape sequence in a
    // name cannot act on the terminal. A date that cannot be read is shown as its own text.
    const auto cells = table_cells(odd, false);
    EXPECT_EQ(cells[0], "yesterday\xEF\xBF\xBD[2J");
    EXPECT_EQ(cells[2], "Ah\xEF\xBF\xBDri");
    EXPECT_EQ(cells[4], "?");
    EXPECT_EQ(cells[7], "");  // no length, no rate
}

TEST(HistoryTable, FiltersIgnoreCase) {
    HistoryFile file;
    file.records = {
        game("2026-12-18T10:00:00Z", "Ahri", "MIDDLE", MatchResult::Win, 180, 25),
        game("2026-12-19T10:00:00Z", "Kai'Sa", "BOTTOM", MatchResult::Loss, 200, 28),
        game("2026-12-20T10:00:00Z", "Ahri", "MIDDLE", MatchResult::Loss, 150, 22),
        game("2026-12-21T10:00:00Z", "Ängel", "UTILITY", MatchResult::Win, 30, 30),
    };
    // The CS differs in every game above, so it serves to identify them.
    const auto cs_of = [](const std::vector<const Record*>& games) {
        std::vector<std::int64_t> out;
        for (const Record* r : games) out.push_back(r->cs);
        return out;
    };
    EXPECT_EQ(cs_of(select_games(file, {})), (std::vector<std::int64_t>{30, 150, 200, 180}));  // newest first
    EXPECT_EQ(cs_of(select_games(file, {.champion = "ahri"})), (std::vector<std::int64_t>{150, 180}));
    EXPECT_EQ(cs_of(select_games(file, {.champion = "KAI'SA"})), (std::vector<std::int64_t>{200}));
    // Case is ignored beyond ASCII too: Ä and ä differ in their UTF-8 bytes but match here.
    EXPECT_EQ(cs_of(select_games(file, {.champion = "ängel"})), (std::vector<std::int64_t>{30}));
    // A role matches by its short shown name as well as by the stored one, as the next check
    // shows.
    EXPECT_EQ(cs_of(select_games(file, {.role = "mid"})), (std::vector<std::int64_t>{150, 180}));
    EXPECT_EQ(cs_of(select_games(file, {.role = "Middle"})), (std::vector<std::int64_t>{150, 180}));
    EXPECT_EQ(cs_of(select_games(file, {.role = "support"})), (std::vector<std::int64_t>{30}));
    // Both filters must hold: the Ahri games were all played in the middle, so nothing is left.
    EXPECT_EQ(cs_of(select_games(file, {.champion = "ahri", .role = "bot"})), (std::vector<std::int64_t>{}));
    // A champion must match as a whole; the beginning of a name is not enough.
    EXPECT_EQ(cs_of(select_games(file, {.champion = "ahr"})), (std::vector<std::int64_t>{}));
}

TEST(HistoryCsv, QuotesAsRfc4180Says) {
    const std::pair<std::string, std::string> cases[] = {
        {"Kai'Sa", "Kai'Sa"},
        {"Smith, John", "\"Smith, John\""},
        {"The \"Best\"", "\"The \"\"Best\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"Björn#ÄÖ", "Björn#ÄÖ"},
        {"", ""},
    };
    // Only a comma, a quote mark or a line break brings quotes around the field, and inner quote
    // marks are doubled. An apostrophe or a letter outside ASCII does not.
    for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(HistoryCsv, HeaderAndOneRowPerGame) {
    Record a = game("2026-12-20T17:43:52Z", "Kai'Sa", "BOTTOM", MatchResult::Win, 187, 26.35);
    a.player = "Smith, \"J\"#EUW";
    a.kills = 5;
    a.opponent_champion = "Ezreal";
    a.opponent_cs_per_min = 7.5;
    a.api_cs_at_10 = 70;
    a.opponent_cs_at_10 = 80;
    Record b = game("2026-12-21T17:43:52Z", "Ahri", "MIDDLE", MatchResult::Unknown, 100, 9);
    b.watched_from_s = 125;
    // Rows come out in the order given; nothing is sorted here.
    const std::string csv = to_csv({&b, &a}, false);
    // For b, 125 s become 2.1 minutes, and with no CS@10 its Max@10 stays empty as well. For a,
    // the rate is 187 / 26.35 = 7.1 and the difference to 7.5 is -0.4. Unlike the table, the date
    // keeps its seconds and its Z.
    EXPECT_EQ(csv,
              "Date,Mode,Champion,Role,Result,Length (min),CS,CS/min,CS@10,vs Opp,Player,CS@15,CS@20,Opponent,"
              "Opp. CS/min,K,D,A,CS source,Watched from (min),Max@10,Max@15,API CS@10,Opp. API CS@10,vs Opp@10 (API)\r\n"
              "2026-12-21T17:43:52Z,Classic,Ahri,Mid,unknown,9.0,100,11.1,,,Mid#EUW,,,,,0,0,0,screen,2.1,,,,,\r\n"
              "2026-12-20T17:43:52Z,Classic,Kai'Sa,Bot,win,26.4,187,7.1,71,-0.4,\"Smith, \"\"J\"\"#EUW\",,,Ezreal,7.5,5,0,0,"
              "screen,,107,,70,80,-10\r\n");
}

// Names come from the game's answer, which any local process can serve: a text cell a
// spreadsheet would run as a formula gets a leading "'"; number cells stay numbers.
TEST(HistoryCsv, TextThatWouldRunAsAFormulaIsQuotedOut) {
    const std::pair<std::string, std::string> cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "\xEF\xBF\xBDTab"},  // a control character is replaced before that
        {"Kai'Sa", "Kai'Sa"},
        {"a=b", "a=b"},
    };
    // The same name is used as champion and as player, so both text columns are checked in one
    // row.
    for (const auto& [name, cell] : cases) {
        SCOPED_TRACE(name);
        Record r = game("2026-12-20T17:43:52Z", name, "MIDDLE", MatchResult::Win, 100, 20);
        r.player = name;
        r.opponent_cs_per_min = 6.0;  // vs Opp -1.0: a number, left as it is
        const std::string csv = to_csv({&r}, false);
        // Skips the header line together with its two line-end characters.
        const std::string row = csv.substr(csv.find("\r\n") + 2);
        // Everything before the role column: date, mode and the champion cell.
        EXPECT_EQ(row.substr(0, row.find(",Mid,")), "2026-12-20T17:43:52Z,Classic," + cell);
        EXPECT_NE(row.find(",-1.0,"), std::string::npos) << row;
        // The player column directly follows vs Opp, so the number 5.0 - 6.0 = -1.0 and the
        // treated name stand side by side.
        EXPECT_NE(row.find(",-1.0," + cell + ","), std::string::npos) << row;
    }
}

// Local dates carry their offset, so a spreadsheet and a reader elsewhere agree on the instant.
TEST(HistoryCsv, LocalDatesAreIso8601WithTheirOffset) {
    Record r = game("2026-07-01T12:00:00Z", "Ahri", "MIDDLE", MatchResult::Win, 100, 20);
    const std::string csv = to_csv({&r}, true);
    // A date with its offset has 25 characters, with T at index 10, the sign at 19 and the
    // offset's colon at 22. Only this shape is checked, since the offset depends on the time zone
    // of the machine.
    const std::string date = csv.substr(csv.find("\r\n") + 2, 25);
    EXPECT_TRUE(date[10] == 'T' && (date[19] == '+' || date[19] == '-') && date[22] == ':') << date;
}

TEST(HistoryChart, FigureSeriesAndMovingAverage) {
    std::vector<Record> records;
    // The CS rises by 10 per game over 20 minutes, so the rates run from 5.0 to 10.5 in steps of
    // 0.5.
    for (int i = 0; i < 12; ++i) records.push_back(game("2026-12-20T10:00:00Z", "Ahri", "MIDDLE", MatchResult::Win, 100 + 10 * i, 20));
    records[3].cs_at_10.reset();  // a game that ended before minute 10
    std::vector<const Record*> newest_first;
    // These point into records, which must not grow from here on.
    for (auto it = records.rbegin(); it != records.rend(); ++it) newest_first.push_back(&*it);

    HistoryFile file;
    HistoryScreenInput in = screen_input(file, newest_first, "/h/history.jsonl", {}, {}, false);
    EXPECT_EQ(in.figure, "CS/min");
    ASSERT_EQ(in.values.size(), 12u);
    EXPECT_EQ(in.values.front(), (std::pair<double, double>{1.0, 5.0}));   // the oldest game first
    EXPECT_EQ(in.values.back(), (std::pair<double, double>{12.0, 10.5}));
    EXPECT_DOUBLE_EQ(in.average[1].second, 5.25);                           // fewer than 10 games so far
    // Games 3 to 12 have evenly spaced rates, so their mean is that of the first and the last:
    // (6.0 + 10.5) / 2 = 8.25.
    EXPECT_DOUBLE_EQ(in.average[11].second, (6.0 + 10.5) / 2);              // the last 10

    EXPECT_EQ(in.total_rows, 12u);
    EXPECT_TRUE(in.rows.empty());  // no room asked for
    // Asks for up to 5 rows from offset 10; of 12 games only two remain there.
    set_rows(in, newest_first, 10, 5, false);
    ASSERT_EQ(in.rows.size(), 2u);  // the two oldest games
    EXPECT_EQ(in.rows[1].cells[6], "100");
    EXPECT_EQ(in.rows[1].tone, HistoryTone::Win);

    set_figure(in, newest_first, next_figure(Figure::CsPerMin));
    EXPECT_EQ(in.figure, "CS@10");
    ASSERT_EQ(in.values.size(), 11u);
    // The x value is the game's number in the whole list, not its place among the points, so the
    // fourth point stands at 5.
    EXPECT_EQ(in.values[3].first, 5.0);  // game 4 has no CS@10: a gap, not a point
    // The figures form a cycle of three, and two steps on from CS@10 lead back to the first.
    EXPECT_EQ(next_figure(next_figure(Figure::CsAt10)), Figure::CsPerMin);
}

TEST(HistoryChart, StatusAndEmptyTexts) {
    HistoryFile file;
    file.missing = true;
    HistoryScreenInput in = screen_input(file, {}, "/home/me/.local/share/lanewatch/history.jsonl", {}, {}, false);
    ASSERT_FALSE(in.empty_text.empty());
    EXPECT_EQ(in.empty_text[0], "No matches recorded yet.");
    EXPECT_EQ(in.empty_text[3], "  /home/me/.local/share/lanewatch/history.jsonl");

    file.records.push_back(game("2026-12-20T10:00:00Z", "Ahri", "MIDDLE", MatchResult::Win, 100, 20));
    file.skipped = 2;
    file.newer = 1;
    in = screen_input(file, {}, "/h", {.champion = "Zed"}, {}, false);
    // With a filter set, the text names the filter and the number of games in the file, so an
    // empty table is not taken for an empty history.
    EXPECT_EQ(in.empty_text[0], "No match with champion Zed among the 1 games in");
    // The status counts the games shown, here 0, and not the one in the file.
    EXPECT_EQ(in.status, "/h — 0 games, 2 damaged lines skipped, 1 of a newer version shown in part");
}

}  // namespace
}  // namespace lanewatch::history
