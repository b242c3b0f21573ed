#pragma once
#include "app/state.hpp"
#include "tui/buffer.hpp"

namespace lanewatch {

// Divides the body among the events panel, the summoners table and the CS panel by the
// three switches in `app`, and draws each visible panel.
void render_in_game(tui::Buffer& buf, tui::Rect area, const App& app);

}  // namespace lanewatch
