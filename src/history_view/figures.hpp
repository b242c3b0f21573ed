#pragma once
// Figures by champion, role or lane opponent: how the player does in each group of their
// finished matches of one mode. Pure: from records to rows, as plain text or CSV.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/game_stats.hpp"
#include "history/record.hpp"

namespace lanewatch::history {

enum class GroupBy : std::uint8_t { Champion, Role, Opponent };

// "champion", "role", "opponent" (any case).
std::optional<GroupBy> group_by_from_key(std::string_view key);

struct FigureOptions {
    GroupBy by = GroupBy::Champion;
    // The game mode as the client names it ("ARAM") or as the table does ("Arena"), any case;
    // none: Summoner's Rift ("CLASSIC").
    std::optional<std::string> mode{};
};

// One group's figures. The medians are over the group's matches that have the figure, an even
// count giving the mean of the two middle values; none where no match has it.
struct GroupFigures {
    std::string name;  // the champion, the role as the table names it, or the opponent's champion
    std::size_t games = 0;
    std::size_t wins = 0;
    double win_rate = 0.0;  // wins / games, 0 to 1
    std::optional<double> cs_at_10;
    std::optional<double> share_of_max_at_10;  // the median of each match's CS@10 / the lane's maximum then, 0 to 1
    std::optional<double> cs_at_15;
    std::optional<double> cs_per_min;
    std::optional<double> best_cs_per_min;  // the group's best match
    // The median of the player's CS@10 less the lane opponent's, both as the API gave them.
    std::optional<double> cs_diff_at_10;
    friend bool operator==(const GroupFigures&, const GroupFigures&) = default;
};

struct Figures {
    GroupBy by = GroupBy::Champion;
    std::string mode;                  // the mode's name as the table shows it: "Classic", "ARAM", ...
    std::vector<GroupFigures> groups;  // the most games first, then by name
    std::size_t not_finished = 0;      // matches of the mode left out: unfinished, or without a result
    std::size_t ungrouped = 0;         // finished matches of the mode without a role or a lane opponent
};

// Over the given matches (already filtered by champion or role, in any order).
Figures figures_by(std::span<const Record* const> games, const FigureOptions& options);
// The same over what the records give (with the figures they do not keep yet).
Figures figures_by(std::span<const GameStats> games, const FigureOptions& options);

// Aligned columns, a header line and notes on what was left out.
std::string figures_text(const Figures& figures);
// The text's columns: their titles, and a group's cells ("-" where it has no figure).
std::vector<std::string> figure_titles(GroupBy by);
std::vector<std::string> figure_row(const GroupFigures& group);
// What the text's notes say, on one line: "Finished Classic games only; 2 unfinished or
// without a result left out".
std::string figures_note(const Figures& figures);
// RFC 4180 with a header row and "\r\n" line ends; plain numbers (no sign, no "%"); a text
// cell that a spreadsheet would take for a formula is prefixed with "'".
std::string figures_csv(const Figures& figures);

}  // namespace lanewatch::history
