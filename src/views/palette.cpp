/*
 * Turns a theme name and a yes or no for colour into the styles the views draw with. Three
 * builders do the work: one for the terminal's named colours, one that starts from that result and
 * replaces most of it, and one without colour. screen_colours settles the colour depth first and
 * picks the palette from it, so the two values it returns agree. Palettes are returned by value
 * and nothing is shared between calls.
 */
#include "views/palette.hpp"

#include "tui/terminal.hpp"

namespace lanewatch {
namespace {

using tui::Color;
using tui::fg;

// Designated initializers have to follow the order in which Palette declares its fields, so a
// reordering there must be repeated here.
Palette default_palette() {
    return Palette{
        .blue_side = fg(Color::Blue),
        .red_side = fg(Color::Red),
        .you = fg(Color::LightBlue).with_bold(),
        .player = fg(Color::Cyan),
        .opponent = fg(Color::Red),
        .best = fg(Color::Green),
        .muted = fg(Color::Gray),
        .dim = fg(Color::DarkGray),
        .strong = fg(Color::White),
        .dragon = fg(Color::Green),
        .epic = fg(Color::Magenta),
        .ok = fg(Color::Green),
        .warning = fg(Color::Yellow),
        .error = fg(Color::Red),
        .notice = fg(Color::LightBlue),
        .series = fg(Color::Cyan),
        .average = fg(Color::Yellow),
        .win = fg(Color::Green),
        .loss = fg(Color::Red),
        .party = {fg(Color::Yellow), fg(Color::Cyan), fg(Color::Magenta), fg(Color::LightGreen)},
        .help = {},
    };
}

// Red against green is the pair most often confused, so nothing here rests on it: wins and
// losses, the dragon and the errors take colours of the palette that stay apart.
Palette colorblind_palette() {
    // Starting from the default palette leaves muted, dim and strong as they are there. A field
    // added to Palette also shows its default colour here until it gets a line of its own.
    Palette p = default_palette();
    p.blue_side = fg(Color::DeepBlue);
    p.red_side = fg(Color::Orange);
    p.you = fg(Color::SkyBlue).with_bold();
    p.player = fg(Color::SkyBlue);
    p.opponent = fg(Color::Vermillion);
    p.best = fg(Color::BluishGreen);
    p.dragon = fg(Color::BluishGreen);
    p.epic = fg(Color::ReddishPurple);
    p.ok = fg(Color::BluishGreen);
    p.warning = fg(Color::LemonYellow);
    p.error = fg(Color::Vermillion);
    p.notice = fg(Color::SkyBlue);
    p.series = fg(Color::SkyBlue);
    p.average = fg(Color::Orange);
    p.win = fg(Color::BluishGreen);
    p.loss = fg(Color::Vermillion);
    p.party = {fg(Color::LemonYellow), fg(Color::SkyBlue), fg(Color::ReddishPurple), fg(Color::BluishGreen)};
    p.help.key = fg(Color::LemonYellow).with_bold();
    return p;
}

Palette mono_palette() {
    const tui::Style plain{};
    Palette p{};
    p.you = plain.with_bold();
    // `you` is set above and kept out of this list, since the loop would take its bold away.
    for (tui::Style* s : {&p.blue_side, &p.red_side, &p.player, &p.opponent, &p.best, &p.muted, &p.dim, &p.strong,
                          &p.dragon, &p.epic, &p.ok, &p.warning, &p.error, &p.notice, &p.series, &p.average, &p.win,
                          &p.loss}) {
        *s = plain;
    }
    p.party = {plain, plain, plain, plain};
    // Without colour, bold is all that sets keys and titles apart from the rest of the help.
    p.help = {.key = plain.with_bold(), .dim = plain, .title = plain.with_bold()};
    return p;
}

}  // namespace

// Names are compared exactly, case included: "Default" falls through to the mono palette.
Palette theme_palette(std::string_view theme) {
    if (theme == "default") return default_palette();
    if (theme == "colorblind") return colorblind_palette();
    return mono_palette();
}

Palette screen_palette(std::string_view theme, bool colour) { return colour ? theme_palette(theme) : mono_palette(); }

ScreenColours screen_colours(std::string_view color, std::string_view theme, tui::ColourDepth terminal) {
    // The terminal's own depth is not used directly, because the color setting has its say first.
    // If the outcome is None, even the theme "colorblind" gives the mono palette.
    const tui::ColourDepth depth = tui::chosen_colour_depth(color, terminal);
    return {screen_palette(theme, depth != tui::ColourDepth::None), depth};
}

}  // namespace lanewatch
