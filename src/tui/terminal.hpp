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
std::string diff(const Buffer& previous, const Buffer& next);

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

    // Bytes written by the last draw (for benchmarks).
    std::size_t last_write_size() const;

private:
    struct Impl;
    explicit Terminal(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lanewatch::tui
