#pragma once
// The draw root: the main area above a one-line status bar.

#include "app/state.hpp"
#include "tui/buffer.hpp"
#include "views/status_bar.hpp"

namespace lanewatch {

// The in-game screen while a match runs or something of the last one remains to show;
// the waiting screen otherwise.
bool shows_in_game(const App& app);

StatusBarInput status_bar_input(const App& app);

// Draws the whole screen into `buf`.
void draw_screen(tui::Buffer& buf, const App& app);

}  // namespace lanewatch
