#include "history/usual.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "history/game_stats.hpp"
#include "history/table.hpp"
#include "support/text.hpp"

namespace lanewatch::history {

namespace {

constexpr double kStepMinutes = 0.5;
// A day of half minutes: bounds the work a damaged record can cause.
constexpr std::int64_t kMaxSteps = 24 * 120;

// The half minute a curve point stands for (1 for 0:30); none for a point off that grid.
std::optional<std::int64_t> step_of(double minute) {
    const double steps = minute / kStepMinutes;
    const double whole = std::round(steps);
    if (!(std::abs(steps - whole) < 1e-6) || whole < 1 || whole > static_cast<double>(kMaxSteps)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

// Calls `take(step, cs)` for each point of the game's curve that was watched, in time order,
// each half minute once.
template <class Take>
void watched_points(const GameStats& game, Take&& take) {
    std::int64_t last = 0;
    for (const auto& point : game.curve) {
        const auto step = step_of(point.minute);
        if (!step || *step <= last) continue;
        if (game.watched_from_minute && point.minute < *game.watched_from_minute) continue;
        last = *step;
        take(*step, point.cs);
    }
}

bool gives_a_point(const GameStats& game) {
    bool any = false;
    watched_points(game, [&](std::int64_t, std::int64_t) { any = true; });
    return any;
}

// The newest matches of the query's mode, with a role, that `alike` keeps, up to the usual's
// count; `stats(i)` gives the i-th match from the oldest.
template <class Stats, class Alike>
std::vector<GameStats> newest_alike(std::size_t count, Stats&& stats, const UsualQuery& query, Alike&& alike) {
    std::vector<GameStats> games;
    for (std::size_t i = count; i-- > 0 && games.size() < kUsualGames;) {
        GameStats game = stats(i);
        if (game.game_mode != query.game_mode || game.role.empty()) continue;
        if (alike(game) && gives_a_point(game)) games.push_back(game);
    }
    return games;
}

std::vector<UsualPoint> median_curve(const std::vector<GameStats>& games) {
    // One row of up to kUsualGames values for each half minute.
    std::vector<double> values;
    std::vector<std::size_t> counts;
    for (std::size_t g = 0; g < games.size(); ++g) {
        watched_points(games[g], [&](std::int64_t step, std::int64_t cs) {
            const auto row = static_cast<std::size_t>(step - 1);
            if (row >= counts.size()) {
                counts.resize(row + 1, 0);
                values.resize((row + 1) * kUsualGames);
            }
            values[row * kUsualGames + counts[row]++] = static_cast<double>(cs);
        });
    }
    std::vector<UsualPoint> points;
    for (std::size_t row = 0; row < counts.size(); ++row) {
        if (counts[row] < kUsualMinGames) continue;
        const auto cs = median(std::span(values).subspan(row * kUsualGames, counts[row]));
        points.push_back({static_cast<double>(row + 1) * kStepMinutes, *cs});
    }
    return points;
}

template <class Stats>
UsualCurve usual_of(std::size_t count, Stats&& stats, const UsualQuery& query) {
    UsualCurve usual;
    if (query.role.empty()) return usual;
    const std::string role = upper_case(role_label(query.role));
    auto games = newest_alike(count, stats, query, [&](const GameStats& game) {
        return game.champion == query.champion && game.role == query.role;
    });
    if (games.size() >= kUsualMinGames && !query.champion.empty()) {
        usual.basis = UsualBasis::ChampionAndRole;
        usual.legend = fmt::format("usual {} {}, {} games", printable(query.champion), role, games.size());
    } else {
        games = newest_alike(count, stats, query, [&](const GameStats& game) { return game.role == query.role; });
        if (games.size() < kUsualMinGames) return usual;
        usual.basis = UsualBasis::Role;
        usual.legend = fmt::format("usual {}, {} games", role, games.size());
    }
    usual.games = games.size();
    usual.points = median_curve(games);
    return usual;
}

}  // namespace

UsualCurve usual_curve(std::span<const Record> oldest_first, const UsualQuery& query) {
    return usual_of(oldest_first.size(), [&](std::size_t i) { return game_stats(oldest_first[i]); }, query);
}

UsualCurve usual_curve(std::span<const GameStats> oldest_first, const UsualQuery& query) {
    return usual_of(oldest_first.size(), [&](std::size_t i) { return oldest_first[i]; }, query);
}

std::optional<double> usual_at(const UsualCurve& usual, double minute) {
    if (!(minute >= kStepMinutes)) return std::nullopt;
    const double step_minute = std::floor(minute / kStepMinutes + 1e-9) * kStepMinutes;
    const auto it = std::lower_bound(usual.points.begin(), usual.points.end(), step_minute - 1e-9,
                                     [](const UsualPoint& p, double m) { return p.minute < m; });
    if (it == usual.points.end() || std::abs(it->minute - step_minute) > 1e-9) return std::nullopt;
    return it->cs;
}

}  // namespace lanewatch::history
