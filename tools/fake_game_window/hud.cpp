/*
 * Paints the fake HUD frame from back to front: an opaque background, then the CS icon, the
 * counter's digits and the clock's ring. Every mark's place comes from kTopBar, scaled by the
 * frame's height and measured back from its right edge.
 */
#include "hud.hpp"

#include <algorithm>
#include <cstddef>

#include "counter_render.hpp"

namespace lanewatch::fake_game {

RgbaImage render_hud(std::uint32_t width, std::uint32_t height, std::uint32_t value) {
    RgbaImage frame{width, height, {}};
    // Widening to size_t first keeps the product from wrapping in 32 bits.
    frame.pixels.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        frame.pixels[i + 0] = kBackground[0];
        frame.pixels[i + 1] = kBackground[1];
        frame.pixels[i + 2] = kBackground[2];
        frame.pixels[i + 3] = 255;
    }
    // Width plays no part in the scale: at 2560x1440 s is 1.333, so the digits start about 183 px
    // from the right edge.
    const double s = height / 1080.0;
    const double right = width;
    const double middle = (kTopBar.digits_top + kTopBar.digits_bottom) / 2 * s;

    // The CS icon: a gold roundel as wide as the real one.
    const double icon_r = (kTopBar.cs_icon_left - kTopBar.cs_icon_right) / 2 * s;
    ocr_eval::draw_disc(frame, right - (kTopBar.cs_icon_left + kTopBar.cs_icon_right) / 2 * s, middle, icon_r,
                        {200, 170, 100});

    ocr_eval::DigitStyle style;
    style.ink = {228, 226, 214};
    ocr_eval::draw_value_at(frame, right - kTopBar.digits_left * s, kTopBar.digits_top * s,
                            (kTopBar.digits_bottom - kTopBar.digits_top) * s, value, style);

    // The clock's icon: a light ring.
    const double clock_r = (kTopBar.clock_icon_left - kTopBar.clock_icon_right) / 2 * s;
    // The ring's thickness never drops below one pixel, so it does not thin away on small screens.
    ocr_eval::draw_ring(frame, right - (kTopBar.clock_icon_left + kTopBar.clock_icon_right) / 2 * s, middle, clock_r,
                        std::max(1.0, 1.5 * s), {210, 200, 170});
    return frame;
}

}  // namespace lanewatch::fake_game
