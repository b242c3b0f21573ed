#pragma once
// A stand-in for the game's HUD: a dark frame with the top bar's CS counter (its icon and light
// digits in the accuracy evaluator's font) and the clock's icon, placed where the real game draws
// them. The places are measured on real screens and kept here as a table of their own, never
// taken from the reader's region, so that a reader looking in the wrong place fails.

#include <cstdint>

#include "support/image.hpp"

namespace lanewatch::fake_game {

// The top bar's marks in pixels of a 1920x1080 screen, from the right edge (left and right
// edges of each mark) and from the top. The bar scales with the screen's height and stays
// anchored to the right edge.
struct TopBarLayout {
    double cs_icon_left = 154;   // the CS icon spans 154 to 146 px from the right edge
    double cs_icon_right = 146;
    double digits_left = 137;    // the counter's first digit; the digits grow to the right
    double digits_top = 8;       // digits run 8 to 22 px from the top
    double digits_bottom = 22;
    double clock_icon_left = 80;  // the game clock's icon, right of the counter
    double clock_icon_right = 67;
};
inline constexpr TopBarLayout kTopBar{};

// Background of the frame, outside the top bar's marks.
inline constexpr std::uint8_t kBackground[3] = {14, 20, 28};

// A dark frame of width x height with `value` in the top bar's counter.
RgbaImage render_hud(std::uint32_t width, std::uint32_t height, std::uint32_t value);

}  // namespace lanewatch::fake_game
