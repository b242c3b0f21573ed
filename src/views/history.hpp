#pragma once
// The match history screen: a chart of one figure per game with its moving average at the
// top, the table of games (newest first) below, and a status line at the bottom.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/widgets/help_overlay.hpp"
#include "views/palette.hpp"

namespace lanewatch {

enum class HistoryTone : std::uint8_t { Plain, Win, Loss };

struct HistoryTableRow {
    std::vector<std::string> cells;  // one per column
    HistoryTone tone = HistoryTone::Plain;
    bool joined_late = false;  // the match was seen from later in it: marked, and told under the title
};

// The mark of a match joined late, after its length, and what it says.
inline constexpr const char* kJoinedLateMark = "*";
inline constexpr const char* kJoinedLateNote = "* joined late: no figures for the minutes before";
// What the CS difference at 10:00 to the lane opponent is made of, in short above the table.
inline constexpr const char* kDiffAt10Short = "vs@10: the API's CS, in steps of 10";
inline constexpr const char* kDiffAt10Note =
    "vs@10: your CS at 10:00 less your lane opponent's, both the game API's figures (in steps of 10)";

struct HistoryColumn {
    std::string title;
    std::uint16_t width = 0;
    bool right = false;  // numbers sit at the right edge
    std::uint16_t full_width = 0;  // wider screens widen the column up to this (first columns first)
    bool whole = false;            // the column widens only all the way to full_width
    bool marks_late = false;       // a row joined late carries its mark in this column
    bool spare = false;            // shown only where the screen has room for it, before others widen
};

struct HistoryScreenInput {
    std::vector<HistoryColumn> columns;
    std::vector<HistoryTableRow> rows;  // the rows from the top of the table down (as scrolled), newest first
    std::size_t total_rows = 0;         // all the table's rows, shown or not
    // The line above the table; "" for the games' own ("Games (12), newest first").
    std::string table_title;
    // After the title and the mark's note: what a column in view is made of ("" for nothing).
    std::string table_note;
    // What the chart's games are, after its figure in its title: "Classic, Ahri, Mid".
    std::string chart_games;
    std::string figure;                 // the chart's figure: "CS/min", "CS@10", "CS@15"
    std::vector<std::pair<double, double>> values;   // (game number, figure), oldest game first
    std::vector<std::pair<double, double>> average;  // the moving average at each of those games
    std::size_t games = 0;              // game numbers run 1 .. games
    std::vector<std::string> empty_text;  // shown instead of chart and table when the games' table has no rows
    std::string status;                 // the status line
    std::string key_hint;               // at its right end, cut last: "q quit  ? keys"
};

// Rows of the table the screen has room for at this size (for paging).
std::size_t history_table_height(std::uint16_t screen_height);

void render_history(tui::Buffer& buf, tui::Rect area, const HistoryScreenInput& input, const Palette& palette);

// The key help of the history screen besides its keys: where the history file is (`path_text`).
tui::HelpContent history_help(std::string_view path_text);

}  // namespace lanewatch
