#pragma once
// A stand-in for the game's HUD: a dark frame with the CS counter painted in light digits of the
// accuracy evaluator's font, right-aligned in the counter box where the reader looks.

#include <cstdint>

#include "support/image.hpp"

namespace lanewatch::fake_game {

// A dark frame of width x height with `value` in the counter box.
RgbaImage render_hud(std::uint32_t width, std::uint32_t height, std::uint32_t value);

}  // namespace lanewatch::fake_game
