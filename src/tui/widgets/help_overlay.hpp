#pragma once
// The key help: a bordered box centred over whatever screen is drawn below it. The screen
// loop (tui/screen_loop.hpp) makes its content from a screen's key table and notes.

#include <string>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/rect.hpp"
#include "tui/style.hpp"

namespace lanewatch::tui {

struct HelpRow {
    std::string key;          // as the user types it: "q", "?", "PgUp/PgDn"
    std::string description;  // "quit"
    bool applies = true;      // false: the key does nothing now, and its row is dimmed
};

// The help's colours: the screen's theme gives them.
struct HelpStyle {
    Style key = fg(Color::Yellow).with_bold();
    Style dim = fg(Color::DarkGray);  // keys that do nothing now, and the closing hint
    Style title = fg(Color::White).with_bold();
};

struct HelpContent {
    std::string title;               // on the top border, e.g. " Keys: dashboard "
    std::vector<HelpRow> keys;       // one row each, keys in one column
    std::vector<std::string> notes;  // lines below the keys after a blank line
    HelpStyle style{};
};

// The closing hint on the box's last inner row.
inline constexpr const char* HELP_CLOSE_HINT = "Press any key to close this help.";

// Clears the box's cells and draws the content inside its border: as wide as the longest
// line (plus a margin of one on each side) and as high as its rows, but never larger than
// `screen`; lines too long for the box are cut at its edge, rows below its bottom are dropped
// (the closing hint stays on the last row).
void render_help_overlay(Buffer& buf, Rect screen, const HelpContent& content);

}  // namespace lanewatch::tui
