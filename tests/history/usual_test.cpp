/*
 * Checks how past matches become a usual CS curve to compare a match with: which matches count,
 * what value each half minute gets and where the curve begins and ends. match() makes histories
 * with straight-line curves, so each expected median can be worked out by hand. The same rules are
 * run on records, on GameStats, on the file's text and on a file on disk, and the selection cases
 * require that records and text agree.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/record_json.hpp"
#include "history/usual.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch::history {
namespace {

// A match whose curve gains `per_step` CS every half minute for `minutes`, from `from` on.
Record match(std::string champion, std::string role, std::int64_t per_step, double minutes = 10.0,
             std::string mode = "CLASSIC", double from = 0.5) {
    // The CS is counted from minute 0 even when the curve starts later: per_step 6 from 8:00
    // begins at 16 x 6 = 96. With minutes 0 the loop adds no point at all. The small margin keeps
    // the last half minute in when minutes is not an exact binary fraction.
    Record r;
    r.champion = std::move(champion);
    r.role = std::move(role);
    r.game_mode = std::move(mode);
    r.length_s = minutes * 60.0;
    for (double m = from; m <= minutes + 1e-9; m += 0.5) {
        r.curve.push_back({m, static_cast<std::int64_t>(std::lround(m * 2)) * per_step});
    }
    return r;
}

// Champion, role and game mode, in that order. The role is stored as UTILITY but appears as
// SUPPORT in the legends below.
const UsualQuery kZyra{"Zyra", "UTILITY", "CLASSIC"};

// The usual at 5:00 (the 10th half minute), where each match above has per_step x 10.
std::optional<double> at_five(const UsualCurve& usual) { return usual_at(usual, 5.0); }

// With basis None, games is 0, the legend is empty and there is no value at 5:00.
struct BasisCase {
    const char* what;
    std::vector<Record> history;  // the oldest first
    UsualBasis basis;
    std::size_t games;
    std::string legend;
    std::optional<double> cs_at_five;
};

TEST(UsualCurve, ChoosesItsMatches) {
    // Values at 5:00 are the middle of per_step x 10. In the role case, steps 1, 4 and 2 give 10,
    // 40 and 20, so 20; the MIDDLE match stays out. In the case of the newest ten, five matches at
    // 10 and five at 20 give 15, while letting the two at 500 in would have moved it to 20.
    const BasisCase cases[] = {
        {"three alike: the champion and role",
         {match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 2), match("Zyra", "UTILITY", 3)},
         UsualBasis::ChampionAndRole, 3, "usual Zyra SUPPORT, 3 games", 20.0},
        {"other champions of the role stay out while three alike exist",
         {match("Lux", "UTILITY", 9), match("Zyra", "UTILITY", 1), match("Lux", "UTILITY", 9),
          match("Zyra", "UTILITY", 2), match("Zyra", "UTILITY", 3), match("Lux", "UTILITY", 9)},
         UsualBasis::ChampionAndRole, 3, "usual Zyra SUPPORT, 3 games", 20.0},
        {"two alike: the role's matches, the champion's among them",
         {match("Zyra", "UTILITY", 1), match("Lux", "UTILITY", 4), match("Zyra", "MIDDLE", 9),
          match("Zyra", "UTILITY", 2)},
         UsualBasis::Role, 3, "usual SUPPORT, 3 games", 20.0},
        {"two of the role: none",
         {match("Zyra", "UTILITY", 1), match("Zyra", "MIDDLE", 2), match("Lux", "UTILITY", 3),
          match("Zyra", "UTILITY", 4, 10.0, "ARAM")},
         UsualBasis::None, 0, "", std::nullopt},
        {"the newest ten: the two oldest stay out",
         {match("Zyra", "UTILITY", 50), match("Zyra", "UTILITY", 50), match("Zyra", "UTILITY", 1),
          match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 1),
          match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 2), match("Zyra", "UTILITY", 2),
          match("Zyra", "UTILITY", 2), match("Zyra", "UTILITY", 2), match("Zyra", "UTILITY", 2)},
         UsualBasis::ChampionAndRole, 10, "usual Zyra SUPPORT, 10 games", 15.0},
        {"ties: the middle value",
         {match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 4)},
         UsualBasis::ChampionAndRole, 3, "usual Zyra SUPPORT, 3 games", 10.0},
        {"an even count: the mean of the two middle values",
         {match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 2), match("Zyra", "UTILITY", 3),
          match("Zyra", "UTILITY", 9)},
         UsualBasis::ChampionAndRole, 4, "usual Zyra SUPPORT, 4 games", 25.0},
        {"a match without a curve point is no match of the usual",
         {match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 2), match("Zyra", "UTILITY", 3, 0.0)},
         UsualBasis::None, 0, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const UsualCurve usual = usual_curve(c.history, kZyra);
        EXPECT_EQ(usual.basis, c.basis) << c.what;
        EXPECT_EQ(usual.games, c.games) << c.what;
        EXPECT_EQ(usual.legend, c.legend) << c.what;
        // Exact comparison is sound here, as a median of whole numbers is a whole number or a
        // half, which a double holds exactly.
        EXPECT_EQ(at_five(usual), c.cs_at_five) << c.what;

        // The file's text gives the same, around lines that are cut short or not records.
        std::string text = "{\"champion\":\"Zyra\",\"role\":\"UTILITY\",\"cur\n[1,2]\n";
        for (const auto& r : c.history) text += to_line(r);
        if (!c.history.empty()) text.insert(text.find('\n', text.find('\n') + 1), "\r");  // one "\r\n" line end
        // Searching for a line end from the middle of the text on places this line between two
        // others, never inside one. It has a role but no curve, so it must not count as a match.
        text.insert(text.find('\n', text.size() / 2) + 1, "{\"role\":\"UTILITY\"}\r\n");
        text += "{\"champion\":\"Zyra\",\"role\":\"UTILITY\",\"curve\":[[0.5,";
        const UsualCurve from_text = usual_curve_from_text(text, kZyra);
        // The legend contains the number of games, so a damaged line taken for a match would show
        // here as well as in the points.
        EXPECT_EQ(from_text.legend, usual.legend) << c.what;
        EXPECT_EQ(from_text.points, usual.points) << c.what;
    }
}

TEST(UsualCurve, NoRoleNoUsual) {
    // Five matches would be plenty, and their empty role equals the one asked for; an empty role
    // still must not be treated as a role in common.
    const std::vector<Record> aram(5, match("Zyra", "", 1, 10.0, "ARAM"));
    EXPECT_EQ(usual_curve(aram, {"Zyra", "", "ARAM"}).basis, UsualBasis::None);
}

TEST(UsualCurve, EachPointNeedsThreeMatchesThatWatchedIt) {
    // Three full matches of 10 minutes, one of 20 minutes joined late at 4:10, one whose
    // curve starts only at 8:00.
    std::vector<GameStats> history;
    // The curves end at 10:00, 10:00, 6:00, 20:00 and 20:00, which decides how many matches stand
    // behind each point.
    const std::vector<Record> records = {match("Zyra", "UTILITY", 1), match("Zyra", "UTILITY", 2),
                                         match("Zyra", "UTILITY", 3, 6.0), match("Zyra", "UTILITY", 5, 20.0),
                                         match("Zyra", "UTILITY", 6, 20.0, "CLASSIC", 8.0)};
    for (const auto& r : records) history.push_back(game_stats(r));
    // 25/6 minutes is 4:10. This match's curve has points from 0:30 on, but those before 4:10 must
    // not count: it enters at 4:30.
    history[3].watched_from_minute = 25.0 / 6.0;

    const UsualCurve usual = usual_curve(history, kZyra);
    // All five matches are counted, although the first point rests on only three of them.
    EXPECT_EQ(usual.games, 5U);
    ASSERT_FALSE(usual.points.empty());
    EXPECT_EQ(usual.points.front(), (UsualPoint{0.5, 2.0}));  // 1, 2, 3
    EXPECT_EQ(usual_at(usual, 4.0), 16.0);    // 8, 16, 24: the late join not yet watched
    EXPECT_EQ(usual_at(usual, 4.5), 22.5);    // 9, 18, 27, 45
    // Between two points the earlier one holds, with no interpolation: 6.9 takes the value of
    // 6:30, not one between 26 and the 28 of 7:00.
    EXPECT_EQ(usual_at(usual, 6.9), 26.0);    // 6:30: 13, 26, 65 (the 6-minute match is over)
    EXPECT_EQ(usual_at(usual, 8.0), 56.0);    // 16, 32, 80, 96
    EXPECT_EQ(usual.points.back().minute, 10.0);  // then only two matches go on
    // Outside its points the curve has no value: it is neither extended past 10:00 nor back before
    // 0:30.
    EXPECT_EQ(usual_at(usual, 10.5), std::nullopt);
    EXPECT_EQ(usual_at(usual, 0.4), std::nullopt);
}

TEST(UsualCurve, FromTheFileAsTheTextGivesIt) {
    testkit::ScratchDir dir;
    const auto file = dir.path() / "history.jsonl";
    {
        // The inner block closes the stream, so that everything is on disk before the file is
        // read.
        std::ofstream out(file, std::ios::binary);
        for (std::int64_t step : {1, 2, 3}) out << to_line(match("Zyra", "UTILITY", step));
    }
    const auto usual = usual_curve_from_file(file, kZyra);
    ASSERT_TRUE(usual.has_value());
    EXPECT_EQ(usual->legend, "usual Zyra SUPPORT, 3 games");
    EXPECT_EQ(at_five(*usual), 20.0);
    // No history yet: no usual, and no error.
    const auto missing = usual_curve_from_file(dir.path() / "none.jsonl", kZyra);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->basis, UsualBasis::None);
    // Something that is no file in its place is refused.
    std::filesystem::create_directory(dir.path() / "folder.jsonl");
    EXPECT_FALSE(usual_curve_from_file(dir.path() / "folder.jsonl", kZyra).has_value());
}

}  // namespace
}  // namespace lanewatch::history
