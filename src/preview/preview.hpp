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

// What the user changed on the screen: how far the events are scrolled, and the key help.
struct PreviewView {
    std::size_t skip = 0;    // shown events above the box's first line, newest first
    bool show_help = false;  // "?" or F1 opened it; the next key press closes it
    bool show_match_panel = false;  // "4": the match panel takes a column on the right of the events
};

enum class PreviewKey { Continue, Quit };

// One key: while the help is open any press closes it and does nothing else; "q" and Esc
// quit; "?" and F1 open the help; "4" shows or hides the match panel; Up/Down move one event, PgUp/PgDn one page (`page_rows`,
// the box's lines), Home/End to the newest and the oldest, never past the last full page of
// the `shown` events. Releases and repeats count for nothing.
PreviewKey handle_preview_key(PreviewView& view, const tui::KeyEvent& key, std::size_t page_rows, std::size_t shown);

// The events box's inner height on a screen of `screen`'s size.
std::size_t preview_page_rows(tui::Rect screen);

void draw_preview(tui::Buffer& buf, const PreviewState& state, const PreviewView& view = {});

// Redraws at least every 200 ms until "q" or Esc (success) or a terminal failure (error);
// "4" shows or hides the match panel.
Result<void> run_preview_loop(tui::Terminal& terminal, const PreviewState& state);

}  // namespace lanewatch
