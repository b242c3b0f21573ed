#pragma once
// The " Match " box: each side's kills and objectives as a table (the rows the mode has),
// then the dead players soonest back first, then the downed inhibitors with their
// countdowns to `clock` (match_clock: the game time now). Sides are coloured and marked as the events panel does
// names: the active player's side blue and "+", the other red and "-", both gray and unmarked
// while the active player's side is unknown.
// Rows below the box are cut, as are cells at its right border.

#include <cstdint>

#include "match/summary.hpp"
#include "tui/buffer.hpp"
#include "views/palette.hpp"

namespace lanewatch {

// The panel's column beside other panels, and what those keep at least: a narrow screen
// narrows the match panel first.
inline constexpr std::uint16_t kMatchPanelWidth = 42;
inline constexpr std::uint16_t kMatchPanelNeighbourMin = 40;

void render_match_panel(tui::Buffer& buf, tui::Rect area, const MatchSummary& summary, double clock,
                        const Palette& palette);

}  // namespace lanewatch
