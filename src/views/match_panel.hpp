#pragma once
// The " Match " box: each side's kills and objectives as a table (the rows the mode has),
// then the dead players soonest back first, then the downed inhibitors with their
// countdowns. Sides are coloured as the events panel colours names: the active player's
// side blue, the other red, both gray while the active player's side is unknown.
// Rows below the box are cut, as are cells at its right border.

#include "match/summary.hpp"
#include "tui/buffer.hpp"

namespace lanewatch {

void render_match_panel(tui::Buffer& buf, tui::Rect area, const MatchSummary& summary);

}  // namespace lanewatch
