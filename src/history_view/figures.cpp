/*
 * Turns a list of matches into figures per champion, role or lane opponent, and writes them as an
 * aligned text table, a one-line note or CSV. Both figures_by overloads feed figures_of_games,
 * which filters by mode and result, gathers matches into groups keyed by their shown name, and
 * takes the medians once the last match is in. The writers work from the resulting Figures alone.
 * Titles, cells and the CSV header are separate lists matched by position, so a new column has to
 * go into all three at the same place.
 */
#include "history_view/figures.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "history/game_stats.hpp"
#include "history_view/table.hpp"
#include "match/lane_max.hpp"
#include "match/roles.hpp"
#include "support/text.hpp"
#include "tui/text.hpp"

namespace lanewatch::history {

namespace {

// The time lane_max_cs is asked about when a match carries no maximum of its own.
constexpr double kTenMinutesSecs = 600.0;

// A match with another result enters no group, so a win rate is wins over wins plus losses.
bool finished(MatchResult result) { return result == MatchResult::Win || result == MatchResult::Loss; }

// The group a match falls in, as shown; "" for none.
std::string group_of(const GameStats& game, GroupBy by) {
    // Champion and opponent names go through printable_line before they become keys, so two names
    // that print alike share a group. An empty role is caught here and gives "", which leaves the
    // match ungrouped.
    switch (by) {
        case GroupBy::Champion: return printable_line(game.champion);
        case GroupBy::Role: return game.role.empty() ? std::string() : role_label(game.role);
        case GroupBy::Opponent: return printable_line(game.opponent);
    }
    return {};
}

// A group's values, gathered before the medians are taken.
struct Gathered {
    // The lists can be shorter than games, as a match adds only the figures it has; cs_per_min
    // alone gets one value per match.
    std::size_t games = 0, wins = 0;
    std::vector<double> cs_at_10, share_of_max_at_10, cs_at_15, cs_per_min, cs_diff_at_10;
};

// A missing CS@10 or CS@15 adds nothing to its list, so it narrows what the median rests on
// instead of pulling it towards 0.
void gather(Gathered& group, const GameStats& game) {
    ++group.games;
    if (game.result == MatchResult::Win) ++group.wins;
    if (game.cs_at_10) {
        group.cs_at_10.push_back(static_cast<double>(*game.cs_at_10));
        // The match's own maximum is preferred to the general one. 60 CS out of a maximum of 80
        // gives 0.75; a maximum of 0 or less gives no share, though the CS itself still counts.
        const std::int64_t max = game.max_at_10.value_or(lane_max_cs(kTenMinutesSecs));
        if (max > 0) group.share_of_max_at_10.push_back(static_cast<double>(*game.cs_at_10) / static_cast<double>(max));
    }
    if (game.cs_at_15) group.cs_at_15.push_back(static_cast<double>(*game.cs_at_15));
    group.cs_per_min.push_back(game.cs_per_min);
    // Both sides have to be API figures, so the player's own cs_at_10 is not set against an API
    // one. 70 against 80 gives -10.
    if (game.api_cs_at_10 && game.opponent_api_cs_at_10) {
        group.cs_diff_at_10.push_back(static_cast<double>(*game.api_cs_at_10 - *game.opponent_api_cs_at_10));
    }
}

GroupFigures figures_of(std::string name, Gathered& group) {
    GroupFigures out;
    out.name = std::move(name);
    out.games = group.games;
    out.wins = group.wins;
    // Never divides by zero: a group is created only when a match is about to be gathered into it.
    out.win_rate = static_cast<double>(group.wins) / static_cast<double>(group.games);
    // With five games of which three have the figure, say 60, 70 and 74, the median is 70. An
    // empty list gives none, which the writers show as "-" or an empty cell.
    out.cs_at_10 = median(group.cs_at_10);
    out.share_of_max_at_10 = median(group.share_of_max_at_10);
    out.cs_at_15 = median(group.cs_at_15);
    // On an empty list max_element returns the end, which must not be dereferenced.
    if (!group.cs_per_min.empty()) {
        out.best_cs_per_min = *std::max_element(group.cs_per_min.begin(), group.cs_per_min.end());
    }
    out.cs_per_min = median(group.cs_per_min);
    out.cs_diff_at_10 = median(group.cs_diff_at_10);
    return out;
}

// The group column's title, and what a match left out of every group lacks.
struct GroupNames {
    // The title is also the key group_by_from_key compares with, so rewording it changes what that
    // accepts.
    const char* title;
    const char* missing;
};

GroupNames names_of(GroupBy by) {
    switch (by) {
        case GroupBy::Champion: return {"Champion", "a champion"};
        case GroupBy::Role: return {"Role", "a role"};
        case GroupBy::Opponent: return {"Opponent", "a lane opponent"};
    }
    return {"", ""};
}

// How a figure reads: a median of whole numbers is whole or halfway between two.
std::string count_text(double value) {
    // 72 reads "72" and 72.5 reads "72.5".
    return value == std::floor(value) ? fmt::format("{:.0f}", value) : fmt::format("{:.1f}", value);
}
// Zero gets no sign, and a negative value brings its own: "+12", "0", "-3".
std::string signed_text(double value) { return value > 0 ? "+" + count_text(value) : count_text(value); }
// A share of 0.538 gives "54" with no decimals and "53.8" with one.
std::string percent_text(double share, int decimals) { return fmt::format("{:.{}f}", share * 100.0, decimals); }

template <class Format>
std::string or_none(const std::optional<double>& value, const char* none, Format&& format) {
    return value ? format(*value) : std::string(none);
}

// The columns after the group's name.
std::vector<std::string> figure_cells(const GroupFigures& g, bool for_csv) {
    // An empty CSV cell keeps a missing figure from putting text into a column of numbers.
    const char* none = for_csv ? "" : "-";
    const auto percent = [&](double share) { return for_csv ? percent_text(share, 1) : percent_text(share, 0) + "%"; };
    const auto one_decimal = [](double v) { return fmt::format("{:.1f}", v); };
    return {
        std::to_string(g.games),
        std::to_string(g.wins),
        percent(g.win_rate),
        or_none(g.cs_at_10, none, count_text),
        or_none(g.share_of_max_at_10, none, percent),
        or_none(g.cs_at_15, none, count_text),
        or_none(g.cs_per_min, none, one_decimal),
        or_none(g.best_cs_per_min, none, one_decimal),
        or_none(g.cs_diff_at_10, none, for_csv ? count_text : signed_text),
    };
}

// Rows of cells in columns two spaces apart; the first column left-aligned, the others right.
std::string aligned(const std::vector<std::vector<std::string>>& rows) {
    // Two passes: the widths need the widest cell of each column before the first row can be
    // padded. They count display columns rather than bytes, so names outside ASCII still line up.
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], tui::display_width(row[i]));
    }
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Cannot wrap below zero, since widths[i] is at least the width of this cell.
            const std::string padding(widths[i] - tui::display_width(row[i]), ' ');
            out += i == 0 ? row[i] + padding : "  " + padding + row[i];
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    return out;
}

// The formula prefix goes on first, so that any quoting by csv_field encloses it too.
std::string csv_text_cell(std::string_view text) { return csv_field(spreadsheet_text(std::string(text))); }

// `stats(i)` gives the i-th match.
template <class Stats>
Figures figures_of_games(std::size_t count, Stats&& stats, const FigureOptions& options) {
    Figures figures;
    figures.by = options.by;
    // The typed name stays only if no match has that mode, so the message about finding no games
    // can still name it.
    figures.mode = options.mode ? printable_line(*options.mode) : mode_label("CLASSIC");
    bool mode_as_typed = options.mode.has_value();  // until a match shows how the table names it
    std::map<std::string, Gathered, std::less<>> groups;
    for (std::size_t i = 0; i < count; ++i) {
        const GameStats game = stats(i);
        if (!mode_matches(game.game_mode, options.mode)) continue;
        // The first match of the mode settles the name, even one that is then left out as
        // unfinished.
        if (mode_as_typed) {
            figures.mode = mode_label(game.game_mode);
            mode_as_typed = false;
        }
        // Checked before the group, so an unfinished match without a role is counted once, as not
        // finished.
        if (!finished(game.result)) {
            ++figures.not_finished;
            continue;
        }
        std::string name = group_of(game, options.by);
        if (name.empty()) {
            ++figures.ungrouped;
            continue;
        }
        // The name is moved from only after the lookup has failed. The map keeps the groups in
        // name order, which the sort below relies on.
        auto it = groups.find(name);
        if (it == groups.end()) it = groups.emplace(std::move(name), Gathered{}).first;
        gather(it->second, game);
    }
    // Ahri with 3 games, Lux with 5 and Zyra with 3 leave the map in that order and come out as
    // Lux, Ahri, Zyra.
    figures.groups.reserve(groups.size());
    for (auto& [name, group] : groups) figures.groups.push_back(figures_of(name, group));
    // Stable: groups of as many games stay in name order.
    std::stable_sort(figures.groups.begin(), figures.groups.end(),
                     [](const GroupFigures& a, const GroupFigures& b) { return a.games > b.games; });
    return figures;
}

}  // namespace

std::optional<GroupBy> group_by_from_key(std::string_view key) {
    for (const GroupBy by : {GroupBy::Champion, GroupBy::Role, GroupBy::Opponent}) {
        if (ascii_iequals(key, names_of(by).title)) return by;
    }
    return std::nullopt;
}

// The pointers are dereferenced unchecked, so none may be null.
Figures figures_by(std::span<const Record* const> games, const FigureOptions& options) {
    return figures_of_games(games.size(), [&](std::size_t i) { return game_stats(*games[i]); }, options);
}

Figures figures_by(std::span<const GameStats> games, const FigureOptions& options) {
    return figures_of_games(games.size(), [&](std::size_t i) { return games[i]; }, options);
}

std::vector<std::string> figure_titles(GroupBy by) {
    return {names_of(by).title, "Games", "Wins", "Win %", "CS@10", "of max", "CS@15", "CS/min", "Best", "vs Opp@10"};
}

std::vector<std::string> figure_row(const GroupFigures& group) {
    std::vector<std::string> row{group.name};
    const auto cells = figure_cells(group, false);
    row.insert(row.end(), cells.begin(), cells.end());
    return row;
}

// Has no closing full stop or line end, because the history screen puts it into the table's title.
std::string figures_note(const Figures& figures) {
    std::string out = fmt::format("Finished {} games only", figures.mode);
    if (figures.not_finished > 0) out += fmt::format("; {} unfinished or without a result left out", figures.not_finished);
    if (figures.ungrouped > 0) {
        out += fmt::format("; {} without {} left out", figures.ungrouped, names_of(figures.by).missing);
    }
    return out;
}

std::string figures_text(const Figures& figures) {
    std::string out;
    // The notes on left-out matches follow in either case, so an empty result can still show where
    // the matches went.
    if (figures.groups.empty()) {
        out = fmt::format("No finished {} games.\n", figures.mode);
    } else {
        std::vector<std::vector<std::string>> rows;
        rows.push_back(figure_titles(figures.by));
        for (const auto& group : figures.groups) rows.push_back(figure_row(group));
        out = aligned(rows);
        out += fmt::format("\nFinished {} games only.", figures.mode);
        out += " vs Opp@10: the median CS difference at 10:00, from the API's figures (in steps of 10).\n";
    }
    if (figures.not_finished > 0) {
        out += fmt::format("{} unfinished or without a result left out.\n", figures.not_finished);
    }
    if (figures.ungrouped > 0) {
        out += fmt::format("{} without {} left out.\n", figures.ungrouped, names_of(figures.by).missing);
    }
    return out;
}

std::string figures_csv(const Figures& figures) {
    std::string out = fmt::format(
        "{},Games,Wins,Win %,CS@10,CS@10 % of max,CS@15,CS/min,Best CS/min,CS diff @10 (API)\r\n",
        names_of(figures.by).title);
    // Without groups the header row stands alone. The cells after the name are plain numbers or
    // empty, so they need no quoting.
    for (const auto& group : figures.groups) {
        out += csv_text_cell(group.name);
        for (const auto& cell : figure_cells(group, true)) {
            out += ',';
            out += cell;
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace lanewatch::history
