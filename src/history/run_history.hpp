#pragma once
// `lanewatch --history`: the match history full screen, or as plain text when the output is
// not a terminal, or as CSV with --csv.

#include <string>

#include "history/reader.hpp"
#include "history/table.hpp"
#include "support/error.hpp"
#include "tui/terminal.hpp"

namespace lanewatch::history {

struct HistoryOptions {
    Filter filter;
    bool csv = false;
};

Result<void> run_history(const HistoryOptions& options);

// The screen's loop over a history read before: redraws at least every 200 ms until "q" or
// Esc; arrows, Page Up/Down, Home and End scroll, "c" changes the chart's figure.
Result<void> run_history_loop(tui::Terminal& terminal, const HistoryFile& file, const std::string& path_text,
                              const Filter& filter);

}  // namespace lanewatch::history
