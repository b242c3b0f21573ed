#pragma once
// The terminal: a backend (the platform's console) plus two buffers for diff-based output.
//
// Terminal::with_backend(backend, true) enters raw mode and the alternate screen and hides the
// cursor; restore() (also run by the destructor) undoes all three. The platform console
// (platform/console.hpp) also registers a crash-hook restore action.
// draw() renders a frame into the back buffer, writes only the cells that changed since the
// previous frame in one write, then swaps the buffers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"
#include "tui/buffer.hpp"
#include "tui/event.hpp"
#include "tui/rect.hpp"

namespace lanewatch::tui {

// What a platform console must provide. POSIX: termios + VT sequences. Windows: VT output
// after ENABLE_VIRTUAL_TERMINAL_PROCESSING, ReadConsoleInputW with a wait time-out.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Result<void> enter() = 0;             // raw mode, alternate screen, hide cursor
    virtual Result<void> restore() = 0;           // the reverse; safe to call twice
    virtual Result<Rect> size() = 0;              // the whole screen, origin (0, 0)
    virtual Result<void> write(std::string_view bytes) = 0;  // all bytes, in one write where possible
    // Waits up to `timeout` for an input event; true when one can be read without blocking.
    virtual Result<bool> poll_event(std::chrono::milliseconds timeout) = 0;
    virtual Result<Event> read_event() = 0;
};

// The bytes that turn a screen showing `previous` into one showing `next`: only changed
// cells, with the fewest cursor moves and style changes. Both buffers have the same area.
// Empty when nothing changed (or when the areas differ).
// A cursor move (CUP) is written only where the cursor is not already at the cell, and a
// style (one full SGR from reset, e.g. "\x1b[0;1;31m") only where it differs from the
// previous cell written; the output ends in the default style, so every frame starts there.
// Colours are written as `depth` allows: exact colours as 24-bit, indexed or named colours,
// and none at all (only bold) with ColourDepth::None.
std::string diff(const Buffer& previous, const Buffer& next, ColourDepth depth = ColourDepth::Basic);

// What a terminal shows, by its environment: COLORTERM "truecolor" or "24bit", or a TERM
// ending in "-direct", 24-bit; a TERM with "256color", 256; TERM "dumb", no colour; any other
// (or none), the 16 named colours.
ColourDepth terminal_colour_depth(std::string_view term, std::string_view colorterm);

// The depth to write at for the setting `choice` ("auto", "always", "never"): never none,
// always at least the 16 named colours, auto as the terminal can.
ColourDepth chosen_colour_depth(std::string_view choice, ColourDepth terminal);

class Terminal {
public:
    // Any backend: the platform console (platform/console.hpp) or a test backend.
    static Result<Terminal> with_backend(std::unique_ptr<Backend> backend, bool enter_backend);

    Terminal(Terminal&&) noexcept;
    Terminal& operator=(Terminal&&) noexcept;
    ~Terminal();

    // Renders one frame. The callback draws into a cleared buffer covering the whole screen.
    // The size is re-read every frame, so a resize re-lays out the next frame.
    Result<void> draw(const std::function<void(Buffer&)>& render);
    Result<bool> poll_event(std::chrono::milliseconds timeout);
    Result<Event> read_event();
    // The next input event, or none when `timeout` passes without one.
    Result<std::optional<Event>> wait_event(std::chrono::milliseconds timeout);
    // Leaves raw mode and the alternate screen, shows the cursor. Idempotent.
    Result<void> restore();

    // How colours are written from the next frame on (the 16 named colours until set); a
    // change repaints the whole screen.
    void set_colour_depth(ColourDepth depth);
    ColourDepth colour_depth() const;

    // Bytes written by the last draw (for benchmarks).
    std::size_t last_write_size() const;

private:
    struct Impl;
    explicit Terminal(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lanewatch::tui
