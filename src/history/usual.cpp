#include "history/usual.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <deque>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "history/game_stats.hpp"
#include "history/record_json.hpp"
#include "match/roles.hpp"
#include "platform/append_file.hpp"
#include "platform/errno_text.hpp"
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

bool same_role(const GameStats& game, const UsualQuery& query) {
    return game.game_mode == query.game_mode && !game.role.empty() && game.role == query.role;
}
bool same_champion_and_role(const GameStats& game, const UsualQuery& query) {
    return same_role(game, query) && game.champion == query.champion;
}

// The newest matches (up to the usual's count) that `alike` keeps and that give a point;
// `stats(i)` gives the i-th match from the oldest.
template <class Stats, class Alike>
std::vector<GameStats> newest_alike(std::size_t count, Stats&& stats, Alike&& alike) {
    std::vector<GameStats> games;
    for (std::size_t i = count; i-- > 0 && games.size() < kUsualGames;) {
        GameStats game = stats(i);
        if (alike(game) && gives_a_point(game)) games.push_back(game);
    }
    return games;
}

// From the newest matches of the query's champion and role, else from `role_games()`, the
// newest of its role.
template <class RoleGames>
UsualCurve usual_from(const UsualQuery& query, std::vector<GameStats> games, RoleGames&& role_games) {
    UsualCurve usual;
    const std::string role = upper_case(role_label(query.role));
    if (games.size() >= kUsualMinGames && !query.champion.empty()) {
        usual.basis = UsualBasis::ChampionAndRole;
        usual.legend = fmt::format("usual {} {}, {} games", printable_line(query.champion), role, games.size());
    } else {
        games = role_games();
        if (games.size() < kUsualMinGames) return usual;
        usual.basis = UsualBasis::Role;
        usual.legend = fmt::format("usual {}, {} games", role, games.size());
    }
    usual.games = games.size();
    usual.points = median_curve(games);
    return usual;
}

template <class Stats>
UsualCurve usual_of(std::size_t count, Stats&& stats, const UsualQuery& query) {
    if (query.role.empty()) return {};
    const auto alike = [&](const GameStats& game) { return same_champion_and_role(game, query); };
    const auto role_games = [&] {
        return newest_alike(count, stats, [&](const GameStats& game) { return same_role(game, query); });
    };
    return usual_from(query, newest_alike(count, stats, alike), role_games);
}

// The text as it stands in a history line: a JSON string, as the writer escapes it.
std::string as_json_string(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

UsualCurve usual_curve(std::span<const Record> oldest_first, const UsualQuery& query) {
    return usual_of(oldest_first.size(), [&](std::size_t i) { return game_stats(oldest_first[i]); }, query);
}

UsualCurve usual_curve(std::span<const GameStats> oldest_first, const UsualQuery& query) {
    return usual_of(oldest_first.size(), [&](std::size_t i) { return oldest_first[i]; }, query);
}

UsualCurve usual_curve_from_text(std::string_view history_text, const UsualQuery& query) {
    if (query.role.empty()) return {};
    const std::string role_needle = as_json_string(query.role);
    const std::string champion_needle = as_json_string(query.champion);
    // The newest matches of the role, and of the champion in it, until ten of the champion
    // are found; the records stay where the views of their stats point.
    std::deque<Record> kept;
    std::vector<GameStats> role_games, champion_games;
    std::size_t end = history_text.size();
    const auto done = [&] {
        return champion_games.size() >= kUsualGames || (query.champion.empty() && role_games.size() >= kUsualGames);
    };
    while (end > 0 && !done()) {
        const std::size_t start = history_text.rfind('\n', end - 1);
        const std::size_t first = start == std::string_view::npos ? 0 : start + 1;
        const std::string_view line = history_text.substr(first, end - first);
        end = start == std::string_view::npos ? 0 : start;
        if (line.find(role_needle) == std::string_view::npos) continue;
        const bool role_wanted = role_games.size() < kUsualGames;
        if (!role_wanted && line.find(champion_needle) == std::string_view::npos) continue;
        ParsedLine parsed = parse_line(line);
        auto* record = std::get_if<Record>(&parsed.value);
        if (record == nullptr) continue;
        const GameStats game = game_stats(*record);
        const bool of_role = role_wanted && same_role(game, query);
        const bool of_champion = same_champion_and_role(game, query);
        if (!(of_role || of_champion) || !gives_a_point(game)) continue;
        kept.push_back(std::move(*record));
        const GameStats kept_game = game_stats(kept.back());
        if (of_role) role_games.push_back(kept_game);
        if (of_champion) champion_games.push_back(kept_game);
    }
    return usual_from(query, std::move(champion_games), [&] { return role_games; });
}

Result<UsualCurve> usual_curve_from_file(const std::filesystem::path& path, const UsualQuery& query) {
    // Without a role there is nothing to compare with: the file stays unread.
    if (query.role.empty()) return UsualCurve{};
    auto opened = platform::open_regular_file(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    std::FILE* file = *opened;
    if (file == nullptr) return UsualCurve{};
    // Read in place at the size the file has now (it may grow meanwhile): a 10 MiB history
    // copied through a small buffer costs a third of the budget again.
    std::error_code size_error;
    const auto size = std::filesystem::file_size(path, size_error);
    std::string text(size_error ? 0 : static_cast<std::size_t>(size), '\0');
    errno = 0;
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::array<char, 1 << 16> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) text.append(chunk.data(), got);
    const bool failed = std::ferror(file) != 0;
    const int code = errno != 0 ? errno : EIO;
    std::fclose(file);
    if (failed) return fail(platform::errno_text(code));
    return usual_curve_from_text(text, query);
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
