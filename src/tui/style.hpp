#pragma once
// Colours and text styles. The screens use only the terminal's basic named colours.

#include <cstdint>

namespace lanewatch::tui {

// SGR foreground codes: Red 31, Green 32, Yellow 33, Blue 34, Magenta 35, Cyan 36, Gray 37,
// DarkGray 90, LightGreen 92, LightBlue 94, White 97. Backgrounds add 10.
enum class Color : std::uint8_t {
    Default,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    Gray,
    DarkGray,
    LightGreen,
    LightBlue,
    White,
};

struct Style {
    Color fg = Color::Default;
    Color bg = Color::Default;
    bool bold = false;

    constexpr Style with_fg(Color c) const { Style s = *this; s.fg = c; return s; }
    constexpr Style with_bg(Color c) const { Style s = *this; s.bg = c; return s; }
    constexpr Style with_bold(bool b = true) const { Style s = *this; s.bold = b; return s; }

    // `over` laid on top of this style: its colours replace ours unless they are Default,
    // and bold adds. This is how a span's style combines with the style of the cell beneath.
    constexpr Style patched(Style over) const {
        Style s = *this;
        if (over.fg != Color::Default) s.fg = over.fg;
        if (over.bg != Color::Default) s.bg = over.bg;
        s.bold = s.bold || over.bold;
        return s;
    }

    friend constexpr bool operator==(const Style&, const Style&) = default;
};

constexpr Style fg(Color c) { return Style{}.with_fg(c); }

}  // namespace lanewatch::tui
