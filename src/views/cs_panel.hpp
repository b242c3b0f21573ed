#pragma once
#include <cstdint>

#include "app/state.hpp"
#include "tui/buffer.hpp"

namespace lanewatch {

// The CS-per-minute chart of the player (cyan) and the lane opponent (red) with the
// current-figures overlay.
void render_cs_panel(tui::Buffer& buf, tui::Rect area, const App& app, std::int64_t cs, double game_time,
                     CsSource source);

}  // namespace lanewatch
