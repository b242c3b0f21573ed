/*
 * Runs one screen on a terminal: update, draw if something changed, wait for an event, handle it,
 * and repeat until the screen finishes, a key quits or the terminal fails. The screen's key
 * bindings serve both to dispatch presses and to fill the help rows, so the two come from one
 * list. The open help is state shared by draw, which lays it over the screen, and handle, which
 * lets it take the next press.
 */
#include "tui/screen_loop.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace lanewatch::tui {

namespace {

// Ctrl and Alt are not examined, so a match on U'c' also takes Ctrl+C; the binding's function
// receives the event and can tell them apart.
bool takes(const KeyMatch& match, const KeyEvent& key) {
    if (const auto* ch = std::get_if<char32_t>(&match)) return key.code == KeyEvent::Code::Char && key.ch == *ch;
    return key.code == std::get<KeyEvent::Code>(match);
}

bool opens_help(const KeyEvent& key) {
    return (key.code == KeyEvent::Code::Char && key.ch == U'?') || key.code == KeyEvent::Code::F1;
}

}  // namespace

// key_hint finds the quit binding by this exact "quit" text, so the two must change together.
KeyBinding quit_key(std::vector<KeyMatch> keys, std::string label) {
    return KeyBinding{std::move(keys), std::move(label), "quit", [](const KeyEvent&) { return KeyOutcome::Quit; }};
}

// `applies` decides only whether help_rows lists the key; handle does not ask it before calling
// `run`.
KeyBinding action_key(std::vector<KeyMatch> keys, std::string label, std::string text,
                      std::function<void(const KeyEvent&)> run, std::function<bool()> applies) {
    return KeyBinding{std::move(keys), std::move(label), std::move(text),
                      [run = std::move(run)](const KeyEvent& key) {
                          run(key);
                          return KeyOutcome::Continue;
                      },
                      std::move(applies)};
}

std::size_t scrolled(std::size_t first, const KeyEvent& key, std::size_t rows, std::size_t page) {
    // A page of 0 would leave the page keys without effect and allow a top row past the last one.
    page = std::max<std::size_t>(page, 1);
    // With 25 rows and a page of 10 the last top is 15, so PageDown from 12 reaches 22 and is cut
    // to 15 below.
    const std::size_t last_top = rows > page ? rows - page : 0;
    switch (key.code) {
        case KeyEvent::Code::Up: first = first > 0 ? first - 1 : 0; break;
        case KeyEvent::Code::Down: ++first; break;
        case KeyEvent::Code::PageUp: first = first > page ? first - page : 0; break;
        case KeyEvent::Code::PageDown: first += page; break;
        case KeyEvent::Code::Home: first = 0; break;
        case KeyEvent::Code::End: first = last_top; break;
        default: break;
    }
    // Applies to every key, so a position left too far down after the rows shrank is pulled back
    // too.
    return std::min(first, last_top);
}

std::vector<KeyBinding> scroll_keys(const std::function<void(const KeyEvent&)>& scroll, const std::string& item,
                                    std::string ends) {
    using Code = KeyEvent::Code;
    return {
        action_key({Code::Up, Code::Down}, "Up/Down", "one " + item + " newer / older", scroll),
        action_key({Code::PageUp, Code::PageDown}, "PgUp/PgDn", "one page newer / older", scroll),
        action_key({Code::Home, Code::End}, "Home/End", std::move(ends), scroll),
    };
}

std::vector<HelpRow> help_rows(const std::vector<KeyBinding>& keys) {
    std::vector<HelpRow> rows;
    rows.reserve(keys.size() + 1);
    for (const KeyBinding& key : keys) {
        // An empty `applies` means the row is always listed; calling it would throw.
        if (!key.applies || key.applies()) rows.push_back({key.label, key.text});
    }
    rows.push_back({HELP_KEYS_LABEL, "show this help"});
    return rows;
}

std::string key_hint(const std::vector<KeyBinding>& keys) {
    // "q, Esc" gives "q"; a label without a comma is kept whole.
    const auto first_key = [](std::string_view label) { return std::string(label.substr(0, label.find(','))); };
    std::string hint;
    for (const KeyBinding& key : keys) {
        if (key.text == "quit") {
            hint = first_key(key.label) + " quit  ";
            break;
        }
    }
    return hint + first_key(HELP_KEYS_LABEL) + " keys";
}

void ScreenLoop::draw(Buffer& buf) {
    screen_.draw(buf);
    if (!help_open_) return;
    HelpContent content = screen_.help();
    content.keys = help_rows(screen_.keys());
    // Over the screen but not its bottom line: the status under the help keeps updating where
    // the player reads it.
    Rect above = buf.area();
    // A one-row buffer keeps its row, or the help would have no area at all.
    if (above.height > 1) --above.height;
    render_help_overlay(buf, above, content);
}

KeyOutcome ScreenLoop::handle(const Event& event) {
    const auto* key = std::get_if<KeyEvent>(&event);
    // A resize needs nothing here, since run redraws after any event.
    if (key == nullptr || key->kind != KeyEvent::Kind::Press) return KeyOutcome::Continue;
    // While the help is open any press only closes it, so a quit key pressed then does not quit.
    if (help_open_ || opens_help(*key)) {
        help_open_ = !help_open_;
        return KeyOutcome::Continue;
    }
    for (const KeyBinding& binding : screen_.keys()) {
        for (const KeyMatch& match : binding.keys) {
            // The first matching binding wins, so order matters where two share a key.
            if (takes(match, *key)) return binding.run(*key);
        }
    }
    return KeyOutcome::Continue;
}

Result<void> ScreenLoop::run(Terminal& terminal, std::chrono::milliseconds wait) {
    bool stale = true;  // nothing drawn yet, or an event came since the last draw
    for (;;) {
        // Checked before drawing: a screen that ends here is not drawn again.
        if (!screen_.update()) return {};
        if (screen_.changed() || stale) {
            if (auto drawn = terminal.draw([&](Buffer& buf) { draw(buf); }); !drawn) {
                return std::unexpected(drawn.error());
            }
            // Told only after a successful draw, so a failed one is never reported to the screen
            // as shown.
            screen_.drawn();
            stale = false;
        }
        auto event = terminal.wait_event(wait);
        if (!event) return std::unexpected(event.error());
        // The wait ran out without an event; going round again lets the screen update even when no
        // key is pressed.
        if (!*event) continue;
        // Set before handling because opening or closing the help changes the picture without the
        // screen itself having changed.
        stale = true;
        if (handle(**event) == KeyOutcome::Quit) return {};
    }
}

Result<void> run_screen(Terminal& terminal, Screen& screen) { return ScreenLoop(screen).run(terminal); }

}  // namespace lanewatch::tui
