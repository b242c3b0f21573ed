#pragma once
// Renders the CS counter the way the game's HUD shows it: light sans-serif digits right-aligned
// in the counter box on a dark, slightly textured background, a minion icon to their left,
// mild blur and noise. The glyphs are our own stroked outlines, scaled to the box height.

#include <cstdint>
#include <random>

#include "ocr/pipeline.hpp"
#include "support/image.hpp"

namespace lanewatch::ocr_eval {

struct CounterLook {
    double digit_height = 0.5;    // of the box height
    double stroke = 0.17;         // of the digit height
    double right_margin = 0.12;   // of the box height, from the box's right edge to the last glyph
    double icon_gap = 0.42;       // of the box height, between the icon and the first digit
    double blur = 0.35;           // weight of the 3x3 blur mixed in, 0 = none
    double noise = 3.0;           // standard deviation per channel, in levels
    double spacing = 1.0;         // space between glyphs, 1 = the font's own, 0 or less = touching
    double offset_x = 0.0;        // sub-pixel placement, in pixels
    double offset_y = 0.0;
};

// A look with the random variation of one sample: size, stroke weight (a fraction of the digit
// height drawn from [stroke_min, stroke_max]), placement, gap, blur and noise.
CounterLook random_look(std::mt19937& rng, double stroke_min = 0.13, double stroke_max = 0.17);

// Paints the counter showing `value` into `frame` at `box` (and a little around it); the rest
// of the frame is left as it is.
void render_counter(RgbaImage& frame, const CsRegion& box, std::uint32_t value, const CounterLook& look,
                    std::mt19937& rng);

struct Rgb {
    std::uint8_t r, g, b;
};

// The digits alone, without the plate, icon, blur or noise of a sample.
struct DigitStyle {
    double digit_height = 0.5;   // of the box height
    double stroke = 0.17;        // of the digit height
    double right_margin = 0.12;  // of the box height, from the box's right edge to the last glyph
    double spacing = 1.0;        // as in CounterLook
    Rgb ink{222, 222, 208};
};

// Paints `value` in the counter's font, right-aligned in `box` and centred on its height,
// blending the ink over whatever the frame already shows there.
void draw_value(RgbaImage& frame, const CsRegion& box, std::uint32_t value, const DigitStyle& style);

// The same digits from `left` (the first glyph's left edge) and `top`, `digit_height` pixels tall
// (the style's own height and margin are not used).
void draw_value_at(RgbaImage& frame, double left, double top, double digit_height, std::uint32_t value,
                   const DigitStyle& style);

// A ring of `width` whose outer edge is `radius` from the centre, and a filled disc; both blended
// like the digits.
void draw_ring(RgbaImage& frame, double cx, double cy, double radius, double width, Rgb ink);
void draw_disc(RgbaImage& frame, double cx, double cy, double radius, Rgb ink);

// A dark frame of width x height with the counter painted where compute_cs_region puts it.
RgbaImage render_counter_frame(std::uint32_t width, std::uint32_t height, std::uint32_t value,
                               const CounterLook& look, std::uint32_t seed);

}  // namespace lanewatch::ocr_eval
