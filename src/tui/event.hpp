#pragma once
// Input events as the screens see them.

#include <cstdint>
#include <variant>

namespace lanewatch::tui {

struct KeyEvent {
    enum class Kind : std::uint8_t { Press, Repeat, Release };
    enum class Code : std::uint8_t { Char, Esc, Enter, Backspace, Tab, Up, Down, Left, Right, PageUp, PageDown, Home, End, Other };
    Code code = Code::Other;
    char32_t ch = 0;  // for Code::Char: the character typed (Shift already applied; Ctrl+C is 'c')
    Kind kind = Kind::Press;
    bool ctrl = false;
    bool alt = false;

    // A press of the plain character `c` (modifiers not examined).
    bool is_press_of(char32_t c) const { return kind == Kind::Press && code == Code::Char && ch == c; }
};

struct ResizeEvent {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct OtherEvent {};

using Event = std::variant<KeyEvent, ResizeEvent, OtherEvent>;

}  // namespace lanewatch::tui
