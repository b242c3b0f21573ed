#pragma once
// The preview's steps, separate from the console so they run against any terminal.

#include <filesystem>
#include <string>

#include "live_client/model.hpp"
#include "match/summary.hpp"
#include "support/error.hpp"
#include "tui/buffer.hpp"
#include "tui/terminal.hpp"

namespace lanewatch {

struct PreviewState {
    LiveState live;
    std::string title;  // "Preview: " + file name + " — Press q to quit"
    MatchSummary match;  // at the snapshot's game time: a saved answer's clock stands still
};

// Reads, parses and converts the snapshot at `path`; the errors name the path as given.
Result<PreviewState> load_preview(const std::filesystem::path& path);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// With `show_match_panel`, the match panel takes a column on the right of the events.
void draw_preview(tui::Buffer& buf, const PreviewState& state, bool show_match_panel = false);

// Redraws at least every 200 ms until "q" or Esc (success) or a terminal failure (error);
// "4" shows or hides the match panel.
Result<void> run_preview_loop(tui::Terminal& terminal, const PreviewState& state);

}  // namespace lanewatch
