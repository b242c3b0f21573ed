#pragma once
// The player's usual CS curve: what they farmed by each half minute in their recent matches
// on the same champion and role, for the live chart's comparison line.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/game_stats.hpp"
#include "history/record.hpp"
#include "support/error.hpp"

namespace lanewatch::history {

// The matches the curve is taken over: the newest 10 alike, and at least 3.
inline constexpr std::size_t kUsualGames = 10;
inline constexpr std::size_t kUsualMinGames = 3;

// The match being played, as the game client names it ("Zyra", "UTILITY", "CLASSIC").
struct UsualQuery {
    std::string_view champion;
    std::string_view role;
    std::string_view game_mode;
};

// Which matches the curve comes from: those with the same champion and role, else those with
// the same role, else none.
enum class UsualBasis : std::uint8_t { ChampionAndRole, Role, None };

struct UsualPoint {
    double minute = 0.0;  // every half minute, from 0:30
    double cs = 0.0;      // the median of the matches' CS then
    friend bool operator==(const UsualPoint&, const UsualPoint&) = default;
};

struct UsualCurve {
    UsualBasis basis = UsualBasis::None;
    std::size_t games = 0;  // the matches it was taken over
    // In time order; only the half minutes at least 3 of the matches reached and watched, so
    // the line neither rests on one long match nor counts a late join's unseen minutes as 0.
    std::vector<UsualPoint> points;
    std::string legend;  // "usual Zyra SUPPORT, 7 games", "usual SUPPORT, 4 games"; "" for none
};

// From the history in file order (the oldest first). Only matches of the query's mode and
// with a role count, finished or not, each once it gives the curve a point. An even number
// of values gives the mean of the two middle ones.
UsualCurve usual_curve(std::span<const Record> oldest_first, const UsualQuery& query);
// The same over what the records give (with the figures they do not keep yet).
UsualCurve usual_curve(std::span<const GameStats> oldest_first, const UsualQuery& query);

// The same from the history file's text, read from its newest line back: only lines that
// name the query's role (and, once ten of the role are found, its champion) are parsed, so a
// long history costs a search of its text rather than a parse of every record. Lines cut
// short or not records are passed over, as the reader does.
UsualCurve usual_curve_from_text(std::string_view history_text, const UsualQuery& query);

// The same from the history file at `path`, as the live chart takes it when a match starts:
// a missing file gives none; only a regular file is read.
Result<UsualCurve> usual_curve_from_file(const std::filesystem::path& path, const UsualQuery& query);

// The usual CS at `minute`: the point of the last half minute at or before it; none where the
// curve has no point there.
std::optional<double> usual_at(const UsualCurve& usual, double minute);

}  // namespace lanewatch::history
