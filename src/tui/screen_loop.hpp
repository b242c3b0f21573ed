#pragma once
// The one loop every full screen runs on: it draws the screen, waits up to a time-out for
// input, and handles a key press by the screen's table of keys. The key help ("?" or F1)
// is the loop's own: it is made from the same table, so a key and its line in the help
// cannot drift apart, and while it is open the next key press only closes it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "support/error.hpp"
#include "tui/buffer.hpp"
#include "tui/event.hpp"
#include "tui/terminal.hpp"
#include "tui/widgets/help_overlay.hpp"

namespace lanewatch::tui {

enum class KeyOutcome : std::uint8_t { Continue, Quit };

// A plain character (modifiers not examined: Shift changes the character, Ctrl+C is "c") or
// a key without one.
using KeyMatch = std::variant<char32_t, KeyEvent::Code>;

// One row of a screen's key table.
struct KeyBinding {
    std::vector<KeyMatch> keys;  // the presses it takes
    std::string label;           // the help's key column: "q, Esc", "Up/Down"
    std::string text;            // the help's description: "quit"
    // What the press does; given the press, for a row of several keys.
    std::function<KeyOutcome(const KeyEvent&)> run;
    // Whether the key does anything now (empty: always); the help leaves it out when not.
    std::function<bool()> applies = {};
};

// A binding that quits.
KeyBinding quit_key(std::vector<KeyMatch> keys, std::string label);

// A binding whose action never quits.
KeyBinding action_key(std::vector<KeyMatch> keys, std::string label, std::string text,
                      std::function<void(const KeyEvent&)> run, std::function<bool()> applies = {});

// Where a list scrolled to `first` (the row at the top) goes on Up/Down (one row), PgUp/PgDn
// (one page of `page` rows) and Home/End, over `rows` rows: never past the last full page.
std::size_t scrolled(std::size_t first, const KeyEvent& key, std::size_t rows, std::size_t page);

// The table rows of those keys, each calling `scroll`. `item` names a row ("event"), `ends`
// is Home/End's text ("the newest / the oldest events").
std::vector<KeyBinding> scroll_keys(const std::function<void(const KeyEvent&)>& scroll, const std::string& item,
                                    std::string ends);

// The help's own row, after the table's: "?, F1  show this help".
inline constexpr const char* HELP_KEYS_LABEL = "?, F1";

class Screen {
public:
    virtual ~Screen() = default;
    // Once per pass, before the draw: takes in what changed. False ends the loop (success).
    virtual bool update() { return true; }
    virtual void draw(Buffer& buf) = 0;
    // The key table now (applies() is asked when the help is drawn).
    virtual std::vector<KeyBinding> keys() = 0;
    // The help's title and notes now; the loop fills in the keys.
    virtual HelpContent help() = 0;
    // After every draw.
    virtual void drawn() {}
    // Asked each pass after update(): whether the screen may now look other than at its last
    // draw without an input event (a clock, new data). A screen that says no is drawn again
    // only after an event (a key, a resize), so it costs nothing while it sits idle.
    virtual bool changed() { return true; }
};

// The key rows of `keys` that do something now, then the help's own.
std::vector<HelpRow> help_rows(const std::vector<KeyBinding>& keys);

// The bottom line's hint, from the table: the quit row's first key and the help's,
// "q quit  ? keys" (only "? keys" for a table without a quit row).
std::string key_hint(const std::vector<KeyBinding>& keys);

// The loop over one screen; it holds whether the help is open.
class ScreenLoop {
public:
    explicit ScreenLoop(Screen& screen) : screen_(screen) {}

    // The screen, and the help over it while open.
    void draw(Buffer& buf);

    // One input event. Only presses count (releases, repeats, resizes and the rest do
    // nothing). While the help is open any press only closes it; "?" and F1 open it;
    // otherwise the first row of the table that takes the press runs.
    KeyOutcome handle(const Event& event);

    bool help_open() const { return help_open_; }

    // update, draw (when the screen changed, or an event came since the last draw), wait up
    // to `wait` for input and handle it, until the screen's update or a key ends the loop
    // (success) or the terminal fails (that error).
    Result<void> run(Terminal& terminal, std::chrono::milliseconds wait = std::chrono::milliseconds(200));

private:
    Screen& screen_;
    bool help_open_ = false;
};

// ScreenLoop(screen).run(terminal).
Result<void> run_screen(Terminal& terminal, Screen& screen);

}  // namespace lanewatch::tui
