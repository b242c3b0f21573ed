#pragma once
#include "app/state.hpp"
#include "match/summary.hpp"
#include "tui/buffer.hpp"

namespace lanewatch {

// Divides the body among the events panel, the summoners table and the CS panel by the
// three switches in `app`, and draws each visible panel. With a match summary, the match
// panel takes a column of its own on the right (the whole body when the others are off)
// and the three share the rest as before.
void render_in_game(tui::Buffer& buf, tui::Rect area, const App& app, const MatchSummary* match = nullptr);

}  // namespace lanewatch
