#pragma once
// Colours and text styles: the terminal's basic named colours, and a few exact colours
// that the terminal gets as exactly as it can show them (ColourDepth).

#include <cstdint>
#include <optional>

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
    // The Okabe–Ito palette, which eyes of every kind of colour vision tell apart: 24-bit
    // where the terminal takes it, else the nearest of the 256 indexed colours, else a named
    // colour (exact_colour).
    Orange,         // #E69F00
    SkyBlue,        // #56B4E9
    BluishGreen,    // #009E73
    LemonYellow,    // #F0E442
    DeepBlue,       // #0072B2
    Vermillion,     // #D55E00
    ReddishPurple,  // #CC79A7
};

// What colours the terminal shows: none (colour is off), the 16 named ones, the 256 indexed
// ones, or any 24-bit colour.
enum class ColourDepth : std::uint8_t { None, Basic, Indexed, Direct };

struct ExactColour {
    std::uint8_t red, green, blue;
    std::uint8_t index;  // the nearest of the 256 (from the colour cube and the gray ramp)
    Color basic;         // the named colour for a 16-colour terminal
};

// The nearest of colours 16 to 255 of the 256-colour set: the 6×6×6 cube (levels 0, 95,
// 135, …, 255) and the gray ramp (8 to 238 by 10). Colours 0 to 15 are left out: each
// terminal shows them as it likes.
constexpr std::uint8_t nearest_indexed(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    auto distance = [&](int x, int y, int z) { return (x - r) * (x - r) + (y - g) * (y - g) + (z - b) * (z - b); };
    int best = 16;
    int best_distance = distance(0, 0, 0);
    for (int i = 0; i < 216; ++i) {
        const int d = distance(levels[i / 36], levels[i / 6 % 6], levels[i % 6]);
        if (d < best_distance) best = 16 + i, best_distance = d;
    }
    for (int i = 0; i < 24; ++i) {
        const int v = 8 + 10 * i;
        if (const int d = distance(v, v, v); d < best_distance) best = 232 + i, best_distance = d;
    }
    return static_cast<std::uint8_t>(best);
}

constexpr ExactColour exact(std::uint8_t r, std::uint8_t g, std::uint8_t b, Color basic) {
    return {r, g, b, nearest_indexed(r, g, b), basic};
}

// An exact colour's values; nothing for the named colours. The 16-colour fallbacks keep the
// palette's pairs apart: its two sides (blue, yellow) and the player against the opponent
// (cyan, red).
constexpr std::optional<ExactColour> exact_colour(Color c) {
    switch (c) {
        case Color::Orange: return exact(0xE6, 0x9F, 0x00, Color::Yellow);
        case Color::SkyBlue: return exact(0x56, 0xB4, 0xE9, Color::Cyan);
        case Color::BluishGreen: return exact(0x00, 0x9E, 0x73, Color::Green);
        case Color::LemonYellow: return exact(0xF0, 0xE4, 0x42, Color::Yellow);
        case Color::DeepBlue: return exact(0x00, 0x72, 0xB2, Color::Blue);
        case Color::Vermillion: return exact(0xD5, 0x5E, 0x00, Color::Red);
        case Color::ReddishPurple: return exact(0xCC, 0x79, 0xA7, Color::Magenta);
        default: return std::nullopt;
    }
}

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
