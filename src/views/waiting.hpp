#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tui/buffer.hpp"
#include "views/palette.hpp"

namespace lanewatch {

// A box titled " lanewatch " with a spinner frame (tick modulo 10) and
// "Waiting for game to start..." centred on its first inner row; `notes` (the region, the
// settings file, the notice) centred below it after a blank row, as far as the box goes, muted.
void render_waiting(tui::Buffer& buf, tui::Rect area, std::uint64_t tick, const Palette& palette,
                    const std::vector<std::string>& notes = {});

}  // namespace lanewatch
