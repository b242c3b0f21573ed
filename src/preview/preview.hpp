#pragma once
// The preview's steps, separate from the console so they run against any terminal.

#include <filesystem>
#include <string>
#include <string_view>

#include "history/usual.hpp"
#include "live_client/model.hpp"
#include "match/summary.hpp"
#include "support/error.hpp"
#include "tui/buffer.hpp"
#include "tui/screen_loop.hpp"
#include "tui/terminal.hpp"
#include "views/palette.hpp"

namespace lanewatch {

struct PreviewState {
    LiveState live;
    std::string title;  // "Preview: " + file name + " — Press q to quit"
    MatchSummary match;  // at the snapshot's game time: a saved answer's clock stands still
    history::UsualCurve usual;  // the player's usual for the snapshot's champion and role ("g")
};

// Reads, parses and converts the snapshot at `path`; the errors name the path as given.
Result<PreviewState> load_preview(const std::filesystem::path& path);

// The usual curve for the snapshot's player from the history file at `history_file`; none
// when the snapshot names no champion and role or the file cannot be read.
history::UsualCurve snapshot_usual(const LiveState& live, const std::filesystem::path& history_file);

// What the user changed on the screen: how far the events are scrolled, and the match panel.
struct PreviewView {
    std::size_t skip = 0;           // shown events above the box's first line, newest first
    bool show_match_panel = false;  // "4": the match panel takes a column on the right of the events
    bool show_cs_panel = false;     // "g": the CS panel below the events, with the usual and the maximum
};

// The preview as a screen of the loop (tui/screen_loop.hpp). Keys: "q" and Esc quit; "4"
// shows or hides the match panel; "g" the CS panel; Up/Down move one event, PgUp/PgDn one page (the box's
// lines at the last draw), Home/End to the newest and the oldest, never past the last full
// page of the shown events.
class PreviewScreen final : public tui::Screen {
public:
    PreviewScreen(const PreviewState& state, const Palette& palette);
    void draw(tui::Buffer& buf) override;
    std::vector<tui::KeyBinding> keys() override;
    tui::HelpContent help() override;
    const PreviewView& view() const { return view_; }

private:
    const PreviewState& state_;
    Palette palette_;
    std::size_t shown_;  // events with a line in the box
    std::size_t page_rows_ = 0;
    PreviewView view_;
};

// The events box's inner height on a screen of `screen`'s size, with the panels `view` shows.
std::size_t preview_page_rows(tui::Rect screen, const PreviewState& state, const PreviewView& view);

// `key_hint` at the right end of the bottom line, cut last.
void draw_preview(tui::Buffer& buf, const PreviewState& state, const Palette& palette, const PreviewView& view = {},
                  std::string_view key_hint = {});

// The preview screen's loop: until "q" or Esc (success) or a terminal failure (error).
// The terminal writes colours as `colours` says.
Result<void> run_preview_loop(tui::Terminal& terminal, const PreviewState& state, const ScreenColours& colours);

}  // namespace lanewatch
