#pragma once
// The history as the table, the chart, the CSV export and the plain-text listing show it.
// Pure: from records to cells and series.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/reader.hpp"
#include "history/record.hpp"
#include "views/history.hpp"

namespace lanewatch::history {

// Both case-insensitive. The role matches the game client's name ("MIDDLE") or the
// table's ("Mid").
// The mode as the client names it ("ARAM") or as the table does ("Arena"), any case: only its
// games, in the table as in the chart; none: every game in the table, and Summoner's Rift's
// ("CLASSIC") in the chart and the figures, which other modes' CS would pull down.
struct Filter {
    std::optional<std::string> champion{};
    std::optional<std::string> role{};
    std::optional<std::string> mode{};
};

bool matches(const Record& record, const Filter& filter);
// Whether a game of `game_mode` is one of the chart's and the figures' for `wanted` (above).
bool mode_matches(std::string_view game_mode, const std::optional<std::string>& wanted);

// The chart's figure; `c` cycles through them in this order.
enum class Figure : std::uint8_t { CsPerMin, CsAt10, CsAt15 };
Figure next_figure(Figure figure);
const char* figure_label(Figure figure);  // "CS/min", "CS@10", "CS@15"
std::optional<double> figure_of(const Record& record, Figure figure);

// A record's end ("2026-12-20T17:43:52Z") as the table shows it: "2026-12-20 18:43" in the
// local time zone (`local` false: in UTC). Text that is no such time is shown as it is.
std::string date_text(std::string_view ended_at, bool local = true);

// "Classic", "ARAM", "Arena", "Practice", ...
std::string mode_label(std::string_view game_mode);

// The table's columns and one game's cells (empty where the game has no value).
std::vector<HistoryColumn> table_columns();
std::vector<std::string> table_cells(const Record& record, bool local_dates = true);

// The CSV export, for a spreadsheet: the table's columns and a few more (player, CS@15, CS@20,
// the lane opponent, K/D/A, CS source, the game time a match joined late was watched from),
// a header row, RFC 4180 quoting, "\r\n" line ends, newest game first. The date is ISO 8601
// with its time and offset, the length in minutes with one decimal, the result the file's
// word ("unknown"); text that a spreadsheet would run as a formula gets a leading "'".
std::string csv_field(std::string_view text);
// Text a spreadsheet would run as a formula (starting with "=", "+", "-", "@", a tab or a
// carriage return; names come from the game's answer, which any local process can serve) with
// a leading "'", as OWASP's advice on CSV injection says; other text as it is.
std::string spreadsheet_text(std::string text);
std::string to_csv(const std::vector<const Record*>& newest_first, bool local_dates = true);

// The table as plain text in aligned columns, for output that is not a terminal; a match
// joined late is marked as on the screen, and the mark told below.
std::string to_text(const std::vector<const Record*>& newest_first, bool local_dates = true);

// The games the filter keeps, newest first.
std::vector<const Record*> select_games(const HistoryFile& file, const Filter& filter);

// The moving average over the last `window` values at each value.
std::vector<std::pair<double, double>> moving_average(const std::vector<std::pair<double, double>>& values,
                                                      std::size_t window = 10);

// What the screen draws.
struct ScreenState {
    Figure figure = Figure::CsPerMin;
    std::size_t first_row = 0;   // the game at the top of the table
    std::size_t rows_shown = 0;  // how many rows the table has room for
};
HistoryScreenInput screen_input(const HistoryFile& file, const std::vector<const Record*>& newest_first,
                                const std::string& path_text, const Filter& filter, const ScreenState& state,
                                bool local_dates = true);

// Puts the chart of `figure` into `input`, whose rows were made from `newest_first`: the games
// of the filter's mode (Summoner's Rift's without one).
void set_figure(HistoryScreenInput& input, const std::vector<const Record*>& newest_first, Figure figure,
                const Filter& filter = {});

// Puts the `count` rows from `first` on into `input`: only the rows in view are made.
void set_rows(HistoryScreenInput& input, const std::vector<const Record*>& newest_first, std::size_t first,
              std::size_t count, bool local_dates = true);

}  // namespace lanewatch::history
