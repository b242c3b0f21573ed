/*
 * Fills an opaque dark frame, then draws the value in the box that compute_cs_region gives for the
 * same size.
 */
#include "hud.hpp"

#include <cstddef>

#include "counter_render.hpp"
#include "ocr/pipeline.hpp"

namespace lanewatch::fake_game {

RgbaImage render_hud(std::uint32_t width, std::uint32_t height, std::uint32_t value) {
    RgbaImage frame{width, height, {}};
    frame.pixels.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        frame.pixels[i + 0] = 14;
        frame.pixels[i + 1] = 20;
        frame.pixels[i + 2] = 28;
        frame.pixels[i + 3] = 255;
    }
    ocr_eval::DigitStyle style;
    style.ink = {228, 226, 214};
    // Drawn after the fill, because draw_value blends digit edges with the pixels already there.
    ocr_eval::draw_value(frame, compute_cs_region(width, height), value, style);
    return frame;
}

}  // namespace lanewatch::fake_game
