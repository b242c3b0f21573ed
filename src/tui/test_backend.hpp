#pragma once
// A terminal backend for tests: a screen of a chosen size that records every byte written
// and hands out scripted input events, so Terminal::draw can be tested without a terminal.
//
//   auto backend = std::make_unique<tui::TestBackend>(80, 24);
//   auto state = backend->state();                 // stays valid after the move below
//   state->events.push_back(tui::KeyEvent{.code = tui::KeyEvent::Code::Char, .ch = 'q'});
//   auto term = tui::Terminal::with_backend(std::move(backend), true);
//   term->draw([](tui::Buffer& buf) { ... });
//   state->screen().lines();                       // what a real terminal would now show

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/terminal.hpp"

namespace lanewatch::tui {

// What a VT terminal of `size` shows after receiving `bytes` from a blank screen. Understands
// what diff() and Terminal::draw() send: CUP, SGR (reset, bold, the named colours and
// the exact ones, 24-bit or indexed), clear
// screen and UTF-8 text; other escape sequences are ignored.
Buffer replay(std::string_view bytes, Rect size);

class TestBackend final : public Backend {
public:
    struct State {
        Rect size;                        // what size() reports; change it to simulate a resize
        std::string written;              // every byte written, in order
        std::vector<std::size_t> writes;  // the length of each write call
        std::deque<Event> events;         // scripted input, read front first
        bool entered = false;
        int enter_calls = 0;
        int restore_calls = 0;
        bool fail_writes = false;         // make write() fail, to test error paths

        // The screen as a terminal would show it after everything written so far.
        Buffer screen() const { return replay(written, size); }
    };

    TestBackend(std::uint16_t width, std::uint16_t height);

    std::shared_ptr<State> state() const { return state_; }

    Result<void> enter() override;
    Result<void> restore() override;
    Result<Rect> size() override;
    Result<void> write(std::string_view bytes) override;
    // Never waits: true while scripted events remain.
    Result<bool> poll_event(std::chrono::milliseconds timeout) override;
    // The next scripted event; an error when none is left.
    Result<Event> read_event() override;

private:
    std::shared_ptr<State> state_;
};

}  // namespace lanewatch::tui
