#pragma once
// The colours of every screen, by what they mean. A theme is one value of this record, handed
// to each view; with colour off the mono theme is drawn (and the terminal writes no colour).
// No view tells anything by colour alone: sides and lines carry a mark in text as well.

#include <array>
#include <string_view>

#include "tui/style.hpp"
#include "tui/widgets/help_overlay.hpp"

namespace lanewatch {

struct Palette {
    // The two sides: blue is the player's (the team named "blue" in the summoners table), red
    // the other.
    tui::Style blue_side;
    tui::Style red_side;
    tui::Style you;       // the player's own name
    tui::Style player;    // the player's CS line and figures
    tui::Style opponent;  // the lane opponent's
    tui::Style best;      // the best CS/min
    tui::Style muted;     // time stamps, a side not known, quiet notes
    tui::Style dim;       // labels, axes, borders of idle panels
    tui::Style strong;    // figures and headings that stand out (callers add bold)
    tui::Style dragon;
    tui::Style epic;  // Baron Nashor, Rift Herald
    tui::Style ok;
    tui::Style warning;
    tui::Style error;
    tui::Style notice;  // the update notice
    tui::Style series;   // the history chart's figure
    tui::Style average;  // and its moving average
    tui::Style win;
    tui::Style loss;
    std::array<tui::Style, 4> party;  // party ids 1 to 4; others take `strong`
    tui::HelpStyle help;
};

// "default": the terminal's named colours; "colorblind": the Okabe–Ito palette; "mono" (or any
// other name): no colour, bold kept.
Palette theme_palette(std::string_view theme);

// The theme, or mono when colour is off.
Palette screen_palette(std::string_view theme, bool colour);

// How a full screen is coloured: the palette its views draw in and how the terminal writes
// colours (tui::Terminal::set_colour_depth).
struct ScreenColours {
    Palette palette;
    tui::ColourDepth depth = tui::ColourDepth::Basic;
};

// From the settings color ("auto", "always", "never") and theme, and what the terminal shows.
ScreenColours screen_colours(std::string_view color, std::string_view theme, tui::ColourDepth terminal);

}  // namespace lanewatch
