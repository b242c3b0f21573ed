// Draws a box with some text on the real console, shows the last key pressed, quits on "q".
// With --crash it raises SIGSEGV right after the first frame, to check that the crash hook
// gives the terminal back in a usable state.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "platform/crash_hooks.hpp"
#include "tui/layout.hpp"
#include "tui/text.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/paragraph.hpp"

namespace tui = lanewatch::tui;

namespace {

// Modifiers are shown for characters only, so the named keys read the same with or without Ctrl or
// Alt.
std::string describe(const tui::KeyEvent& key) {
    using Code = tui::KeyEvent::Code;
    switch (key.code) {
        case Code::Char: {
            // Ctrl wins when both flags are set: Ctrl+Alt+x is shown as "Ctrl+x".
            std::string out = key.ctrl ? "Ctrl+" : (key.alt ? "Alt+" : "");
            return out + tui::to_utf8(key.ch);
        }
        case Code::Esc: return "Esc";
        case Code::Enter: return "Enter";
        case Code::Backspace: return "Backspace";
        case Code::Tab: return "Tab";
        case Code::Up: return "Up";
        case Code::Down: return "Down";
        case Code::Left: return "Left";
        case Code::Right: return "Right";
        case Code::PageUp: return "PageUp";
        case Code::PageDown: return "PageDown";
        case Code::Home: return "Home";
        case Code::End: return "End";
        case Code::F1: return "F1";
        case Code::Other: return "Other";
    }
    // Reached only by a code that matches no case. With no default label, compilers that check
    // enum switches can warn when a new Code is added.
    return "Other";
}

// Each turn draws a frame, waits briefly for input and handles at most one event, so a key shows
// up in the next frame. Once the console is open, the error paths restore it before printing, so
// that the message goes to the normal screen; their restore result is dropped because the run
// already returns 1.
int run(bool crash) {
    auto terminal = lanewatch::platform::open_console_terminal();
    if (!terminal) {
        std::fprintf(stderr, "Error: %s\n", terminal.error().report().c_str());
        return 1;
    }
    std::string last_key = "none";
    std::size_t frames = 0;
    while (true) {
        auto drawn = terminal->draw([&](tui::Buffer& buf) {
            // The last row is kept for the frame counter and the box gets the rest: 24 rows split
            // into 23 and 1.
            const tui::Constraint rows[] = {tui::Constraint::min(0), tui::Constraint::length(1)};
            const auto parts = tui::split(buf.area(), tui::Direction::Vertical, rows);
            tui::Paragraph{
                .lines = {tui::Line("Hello from the terminal toolkit", tui::fg(tui::Color::Cyan).with_bold()),
                          tui::Line(std::vector<tui::Span>{{"Last key: ", tui::fg(tui::Color::DarkGray)},
                                                           {last_key, tui::fg(tui::Color::White)}}),
                          tui::Line("Press q to quit")},
                .alignment = tui::Alignment::Center,
                .block = tui::Block{.title = " tui_demo ", .title_style = tui::fg(tui::Color::Yellow),
                                    .border_style = tui::fg(tui::Color::Cyan)},
            }
                .render(parts[0], buf);
            // The count goes up inside the draw callback, so the first frame shows 1.
            buf.set_string(parts[1].x, parts[1].y, "frames: " + std::to_string(++frames), tui::fg(tui::Color::Green));
        });
        if (!drawn) {
            (void)terminal->restore();
            std::fprintf(stderr, "Error: %s\n", drawn.error().report().c_str());
            return 1;
        }
        // Comes after a successful draw, so the signal arrives while the terminal is still in the
        // state the hook has to undo.
        if (crash) {
            std::raise(SIGSEGV);
        }
        // A timeout is not an error: it leads to another draw, so the counter climbs about five
        // times a second while idle. Reading only after a ready result keeps the loop from waiting
        // in read_event.
        auto ready = terminal->poll_event(std::chrono::milliseconds(200));
        if (!ready) {
            (void)terminal->restore();
            std::fprintf(stderr, "Error: %s\n", ready.error().report().c_str());
            return 1;
        }
        if (!*ready) {
            continue;
        }
        auto event = terminal->read_event();
        if (!event) {
            (void)terminal->restore();
            std::fprintf(stderr, "Error: %s\n", event.error().report().c_str());
            return 1;
        }
        // Events of other kinds change nothing here and just lead to the next frame.
        if (const auto* key = std::get_if<tui::KeyEvent>(&*event)) {
            if (key->is_press_of(U'q')) {
                break;
            }
            last_key = describe(*key);
        } else if (const auto* resize = std::get_if<tui::ResizeEvent>(&*event)) {
            last_key = "resize to " + std::to_string(resize->width) + "x" + std::to_string(resize->height);
        }
    }
    // On a normal quit a failed restore is the only error left to report, so here it decides the
    // exit code.
    if (auto r = terminal->restore(); !r) {
        std::fprintf(stderr, "Error: %s\n", r.error().report().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The hooks go in before run opens the console, so a crash at any point after that finds them
    // in place.
    if (auto hooks = lanewatch::platform::install_crash_hooks(); !hooks) {
        std::fprintf(stderr, "Error: %s\n", hooks.error().report().c_str());
        return 1;
    }
    const bool crash = argc > 1 && std::string_view(argv[1]) == "--crash";
    return run(crash);
}
