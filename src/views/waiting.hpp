#pragma once
#include <cstdint>

#include "tui/buffer.hpp"

namespace lanewatch {

// A box titled " lanewatch " with a spinner frame (tick modulo 10) and
// "Waiting for game to start..." centred on its first inner row.
void render_waiting(tui::Buffer& buf, tui::Rect area, std::uint64_t tick);

}  // namespace lanewatch
