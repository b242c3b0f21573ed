#pragma once
// The draw root: the main area above a one-line status bar.

#include "app/state.hpp"
#include <string_view>

#include "tui/buffer.hpp"
#include "views/help_screens.hpp"
#include "views/status_bar.hpp"

namespace lanewatch {

// The in-game screen while a match runs or something of the last one remains to show;
// the waiting screen otherwise.
bool shows_in_game(const App& app);

StatusBarInput status_bar_input(const App& app);

// The region and the settings file as the key help and the waiting screen tell them.
SettingsInUse settings_in_use(const App& app);

// Draws the whole screen into `buf`, `key_hint` at the status bar's right end.
void draw_screen(tui::Buffer& buf, const App& app, std::string_view key_hint = {});

}  // namespace lanewatch
