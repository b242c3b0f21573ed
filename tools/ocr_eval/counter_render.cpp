/*
 * Draws decimal digits and simple round shapes into RGBA frames as polylines swept by a round pen,
 * and builds whole synthetic counters from them. Digit outlines start in a design space of unit
 * height, are scaled to frame pixels, and are painted by distance into a floating-point canvas
 * that is then rounded back to bytes. Two paths share these steps: render_counter generates its
 * own background and overwrites a padded area around the box, while the draw functions go through
 * blend_strokes and keep the pixels the ink does not cover. Random values come from a caller's
 * generator or seed, so the order of draws affects the image.
 */
#include "counter_render.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace lanewatch::ocr_eval {
namespace {

struct Point {
    double x;
    double y;
};
using Stroke = std::vector<Point>;
using Glyph = std::vector<Stroke>;

// Glyph design space: x from 0 to kGlyphWidth, y from 0 (top) to 1 (baseline); strokes are
// centre lines, inset by the stroke radius so the ink fills the box.
constexpr double kGlyphWidth = 0.58;

// Angles are in degrees and y grows downwards: 0 is right, 90 bottom, 180 left, 270 top. Both ends
// are included, so a full circle has 36 segments and 37 points and closes on itself; short sweeps
// still get four segments.
Stroke arc(double cx, double cy, double rx, double ry, double from_deg, double to_deg) {
    Stroke s;
    const int steps = std::max(4, static_cast<int>(std::fabs(to_deg - from_deg) / 10.0));
    for (int i = 0; i <= steps; ++i) {
        const double a = (from_deg + (to_deg - from_deg) * i / steps) * std::numbers::pi / 180.0;
        s.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return s;
}

// Consecutive points are painted as a segment, so a straight line links the end of a to the start
// of b unless the two coincide.
Stroke join(Stroke a, const Stroke& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// r is the stroke radius as a fraction of the digit height. With a stroke of 0.17, r is 0.085, so
// centre lines run from 0.085 to 0.495 across and from 0.085 to 0.915 down.
Glyph make_glyph(int digit, double r) {
    const double L = r, R = kGlyphWidth - r, T = r, B = 1.0 - r;
    const double mx = kGlyphWidth / 2, hx = (R - L) / 2;
    switch (digit) {
        case 0: return {arc(mx, 0.5, hx, (B - T) / 2, 0, 360)};
        case 1: {
            const double sx = kGlyphWidth * 0.62;
            return {{{sx, T}, {sx, B}}, {{sx, T}, {sx - 0.26, T + 0.2}}};
        }
        // The arc runs from the left over the top to 25 degrees past the right side; the two added
        // points then draw the diagonal and the base.
        case 2: {
            Stroke s = arc(mx, 0.29, hx, 0.29 - T, 165, 385);
            s.push_back({L, B});
            s.push_back({R, B});
            return {s};
        }
        // The radii make both bowls meet at height 0.5: the upper arc ends at 450 degrees, its
        // bottom, and the lower one starts at 270, its top.
        case 3: {
            const double ry1 = (0.5 - T) / 2, ry2 = (B - 0.5) / 2;
            return {join(arc(mx, T + ry1, hx * 0.9, ry1, 200, 450), arc(mx, 0.5 + ry2, hx, ry2, 270, 520))};
        }
        case 4: {
            const double sx = R - 0.1;
            return {{{sx, B}, {sx, T}, {L, 0.7}, {R, 0.7}}};
        }
        case 5: {
            const double ry = B - 0.64;
            Stroke s{{R, T}, {L + 0.03, T}, {L + 0.02, 0.46}};
            return {join(s, arc(mx, 0.64, hx, ry, 220, 500))};
        }
        // The second arc is the stem. Its centre and its x radius both grow by 0.02, so its
        // leftmost point stays on the bowl's left edge.
        case 6: {
            const double ry = B - 0.66;
            return {arc(mx, 0.66, hx, ry, 0, 360), arc(mx + 0.02, 0.66, hx + 0.02, 0.66 - T, 180, 290)};
        }
        case 7: return {{{L, T}, {R, T}, {L + 0.12, B}}};
        // The upper loop ends at T + 2 * ry1 = 0.47, exactly where the lower loop begins.
        case 8: {
            const double ry1 = 0.235 - T / 2, ry2 = (B - 0.47) / 2;
            return {arc(mx, T + ry1, hx * 0.86, ry1, 0, 360), arc(mx, 0.47 + ry2, hx, ry2, 0, 360)};
        }
        // The recursion is one level deep, because 6 has its own case.
        default: {  // 9 is 6 turned half a turn
            Glyph g = make_glyph(6, r);
            for (Stroke& s : g)
                for (Point& p : s) p = {kGlyphWidth - p.x, 1.0 - p.y};
            return g;
        }
    }
}

// Clamping t to the segment makes the nearest point an end point beyond either end, which gives
// strokes round caps. A zero-length segment skips the division and measures the distance to a.
double segment_distance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

// A working rectangle whose pixel (0, 0) is frame pixel (x0, y0). Channels stay fractional and
// unclamped until written back. r must be declared before g and b, which are initialised as copies
// of it.
struct Canvas {
    std::int64_t x0, y0, w, h;
    std::vector<double> r, g, b;
    Canvas(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
        : x0(x), y0(y), w(width), h(height), r(std::size_t(width * height)), g(r), b(r) {}
    std::size_t idx(std::int64_t x, std::int64_t y) const { return std::size_t(y * w + x); }
};

// Paints strokes (pixel coordinates, radius in pixels) with analytic edge coverage.
void paint_strokes(Canvas& c, const std::vector<Stroke>& strokes, double radius, double fr, double fg, double fb) {
    // These limits still fit in 64-bit integers after the casts below, so an empty stroke list
    // gives an empty loop range.
    double minx = 1e18, miny = 1e18, maxx = -1e18, maxy = -1e18;
    for (const Stroke& s : strokes)
        for (const Point& p : s) {
            minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
        }
    const auto lo_x = std::max<std::int64_t>(0, std::int64_t(std::floor(minx - radius - 2)) - c.x0);
    const auto hi_x = std::min<std::int64_t>(c.w - 1, std::int64_t(std::ceil(maxx + radius + 2)) - c.x0);
    const auto lo_y = std::max<std::int64_t>(0, std::int64_t(std::floor(miny - radius - 2)) - c.y0);
    const auto hi_y = std::min<std::int64_t>(c.h - 1, std::int64_t(std::ceil(maxy + radius + 2)) - c.y0);
    for (std::int64_t y = lo_y; y <= hi_y; ++y) {
        for (std::int64_t x = lo_x; x <= hi_x; ++x) {
            // Distances are measured from the pixel's centre, hence the half.
            const Point p{double(c.x0 + x) + 0.5, double(c.y0 + y) + 0.5};
            double d = 1e18;
            for (const Stroke& s : strokes) {
                // A lone point has no segments, so it is measured as a zero-length one and paints
                // a disc.
                if (s.size() == 1) d = std::min(d, segment_distance(p, s[0], s[0]));
                for (std::size_t i = 1; i < s.size(); ++i) d = std::min(d, segment_distance(p, s[i - 1], s[i]));
            }
            // The edge fades over one pixel centred on the radius: with radius 3, a distance of
            // 2.5 or less is full ink, 3.2 gives 0.3 and 3.5 gives none. Taking the smallest
            // distance over all strokes first keeps crossings within one call from being blended
            // twice.
            const double cov = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            if (cov <= 0) continue;
            const std::size_t i = c.idx(x, y);
            c.r[i] += (fr - c.r[i]) * cov;
            c.g[i] += (fg - c.g[i]) * cov;
            c.b[i] += (fb - c.b[i]) * cov;
        }
    }
}

// Runs a 1-2-1 kernel across and then down, repeating edge pixels, and mixes the result in by
// amount. A lone 160 on black blurs to 40, so an amount of 0.35 leaves 118 there.
void blur(std::vector<double>& ch, std::int64_t w, std::int64_t h, double amount) {
    if (amount <= 0) return;
    std::vector<double> tmp(ch.size());
    auto at = [&](const std::vector<double>& v, std::int64_t x, std::int64_t y) {
        return v[std::size_t(std::clamp<std::int64_t>(y, 0, h - 1) * w + std::clamp<std::int64_t>(x, 0, w - 1))];
    };
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x)
            tmp[std::size_t(y * w + x)] = (at(ch, x - 1, y) + 2 * at(ch, x, y) + at(ch, x + 1, y)) / 4;
    for (std::int64_t y = 0; y < h; ++y)
        for (std::int64_t x = 0; x < w; ++x) {
            // Neighbours are read from tmp alone, so updating ch in place does not feed changed
            // values into later pixels.
            const double b = (at(tmp, x, y - 1) + 2 * at(tmp, x, y) + at(tmp, x, y + 1)) / 4;
            double& v = ch[std::size_t(y * w + x)];
            v = v * (1 - amount) + b * amount;
        }
}

struct PlacedDigits {
    std::vector<Glyph> glyphs;  // in frame pixels
    double radius;              // stroke radius in pixels
    double left;                // left edge of the first glyph
};

// Lays out the digits of `value` from `left` (the first glyph's left edge) and `top`, `dh` pixels
// tall.
PlacedDigits place_digits_from(double left, double top, double dh, std::uint32_t value, double stroke,
                               double spacing) {
    const std::string text = std::to_string(value);
    // The gap is 16 percent of the digit height but at least 1.6 pixels before spacing scales it.
    // At 20 pixels tall the advance is 11.6 + 3.2 = 14.8.
    const double advance = kGlyphWidth * dh + spacing * std::max(1.6, 0.16 * dh);
    PlacedDigits out{{}, stroke * dh / 2, left};
    for (std::size_t k = 0; k < text.size(); ++k) {
        const double gx = left + advance * double(k);
        // Half the stroke in design units, times dh, equals out.radius; the two must agree for the
        // ink to fill the glyph box exactly.
        Glyph g = make_glyph(text[k] - '0', stroke / 2);
        for (Stroke& s : g)
            for (Point& p : s) p = {gx + p.x * dh, top + p.y * dh};
        out.glyphs.push_back(std::move(g));
    }
    return out;
}

// Lays out the digits of `value` right-aligned in `box` and centred on its height.
PlacedDigits place_digits(const CsRegion& box, std::uint32_t value, double digit_height, double stroke,
                          double right_margin, double spacing, double offset_x, double offset_y) {
    const double H = box.height;
    const std::size_t n = std::to_string(value).size();
    const double dh = digit_height * H;
    // Must match the advance in place_digits_from, or the last digit misses the right margin.
    const double advance = kGlyphWidth * dh + spacing * std::max(1.6, 0.16 * dh);
    const double right = double(box.x) + double(box.width) - right_margin * H + offset_x;
    const double top = double(box.y) + (H - dh) / 2 + offset_y;
    // The last glyph takes only its own width, the others a full advance: three digits 20 pixels
    // tall span 2 * 14.8 + 11.6 = 41.2. Zero still has one digit, so n - 1 cannot wrap.
    const double left = right - kGlyphWidth * dh - advance * double(n - 1);
    return place_digits_from(left, top, dh, value, stroke, spacing);
}

// Paints strokes (frame pixels) in `ink` over whatever the frame already shows there.
void blend_strokes(RgbaImage& frame, const std::vector<Glyph>& shapes, double radius, Rgb ink) {
    double minx = 1e18, miny = 1e18, maxx = -1e18, maxy = -1e18;
    for (const Glyph& g : shapes)
        for (const Stroke& s : g)
            for (const Point& p : s) {
                minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
                miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
            }
    const double reach = radius + 2;
    const std::int64_t x0 = std::max<std::int64_t>(0, std::int64_t(std::floor(minx - reach)));
    const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t(std::floor(miny - reach)));
    // The right and lower bounds are exclusive, hence the extra one. Shapes wholly outside the
    // frame, or an empty list, leave no area and return below.
    const std::int64_t x1 = std::min<std::int64_t>(frame.width, std::int64_t(std::ceil(maxx + reach)) + 1);
    const std::int64_t y1 = std::min<std::int64_t>(frame.height, std::int64_t(std::ceil(maxy + reach)) + 1);
    if (x1 <= x0 || y1 <= y0) return;

    // Lift that area into a canvas, paint, and put it back.
    Canvas c(x0, y0, x1 - x0, y1 - y0);
    const auto pixel = [&](std::int64_t x, std::int64_t y) {
        return frame.pixels.data() + (std::size_t(y0 + y) * frame.width + std::size_t(x0 + x)) * 4;
    };
    for (std::int64_t y = 0; y < c.h; ++y)
        for (std::int64_t x = 0; x < c.w; ++x) {
            const std::uint8_t* px = pixel(x, y);
            const std::size_t i = c.idx(x, y);
            c.r[i] = px[0], c.g[i] = px[1], c.b[i] = px[2];
        }
    // Glyphs are painted one after another, so where neighbours touch, their soft edges blend
    // twice.
    for (const Glyph& g : shapes) paint_strokes(c, g, radius, ink.r, ink.g, ink.b);
    for (std::int64_t y = 0; y < c.h; ++y)
        for (std::int64_t x = 0; x < c.w; ++x) {
            std::uint8_t* px = pixel(x, y);
            const std::size_t i = c.idx(x, y);
            // Rounding and clamping come before the narrowing cast. Pixels without ink return
            // unchanged, since they held whole levels, and alpha is not written.
            const auto level = [](double v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
            px[0] = level(c.r[i]);
            px[1] = level(c.g[i]);
            px[2] = level(c.b[i]);
        }
}

}  // namespace

// Takes eight draws in a fixed order; adding or reordering one changes every later sample from the
// same generator. Spacing keeps its default, and the offsets stay within half a pixel either way.
CounterLook random_look(std::mt19937& rng, double stroke_min, double stroke_max) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    CounterLook look;
    look.digit_height = 0.46 + 0.08 * u(rng);
    look.stroke = stroke_min + (stroke_max - stroke_min) * u(rng);
    look.right_margin = 0.06 + 0.12 * u(rng);
    look.icon_gap = 0.36 + 0.2 * u(rng);
    look.blur = 0.2 + 0.3 * u(rng);
    look.noise = 1.5 + 3.0 * u(rng);
    look.offset_x = u(rng) - 0.5;
    look.offset_y = u(rng) - 0.5;
    return look;
}

void render_counter(RgbaImage& frame, const CsRegion& box, std::uint32_t value, const CounterLook& look,
                    std::mt19937& rng) {
    const double H = box.height;
    // The padding is doubled on the left, where the icon sits: a box 40 high gets 44 pixels there
    // and 22 on the other sides, clipped to the frame.
    const std::int64_t pad = std::int64_t(std::ceil(H * 0.5)) + 2;
    const std::int64_t cx0 = std::max<std::int64_t>(0, std::int64_t(box.x) - 2 * pad);
    const std::int64_t cy0 = std::max<std::int64_t>(0, std::int64_t(box.y) - pad);
    const std::int64_t cx1 = std::min<std::int64_t>(frame.width, std::int64_t(box.x) + box.width + pad);
    const std::int64_t cy1 = std::min<std::int64_t>(frame.height, std::int64_t(box.y) + box.height + pad);
    // Returns before any draw, so the generator is left untouched.
    if (cx1 <= cx0 || cy1 <= cy0) return;
    Canvas c(cx0, cy0, cx1 - cx0, cy1 - cy0);

    // Dark HUD plate with a faint pattern and grain.
    std::normal_distribution<double> grain(0.0, 2.0);
    for (std::int64_t y = 0; y < c.h; ++y)
        for (std::int64_t x = 0; x < c.w; ++x) {
            // Frame coordinates keep the pattern in place however the canvas is clipped. It shifts
            // a level by at most 8, and the grain is drawn separately for each channel.
            const double gx = double(cx0 + x), gy = double(cy0 + y);
            const double pattern = 5.0 * std::sin(gx * 0.37 + gy * 0.21) + 3.0 * std::sin(gy * 0.9 - gx * 0.05);
            const std::size_t i = c.idx(x, y);
            c.r[i] = 24 + pattern + grain(rng);
            c.g[i] = 28 + pattern + grain(rng);
            c.b[i] = 36 + pattern + grain(rng);
        }

    const PlacedDigits digits = place_digits(box, value, look.digit_height, look.stroke, look.right_margin,
                                             look.spacing, look.offset_x, look.offset_y);
    for (const Glyph& g : digits.glyphs) paint_strokes(c, g, digits.radius, 222, 222, 208);
    const double left = digits.left;

    // The minion icon: a bluish-grey roundel with a dark notch, well left of the digits.
    const double icon_r = 0.24 * H;
    // icon_gap separates the icon's right edge from the first digit, so the icon moves left as the
    // value gains digits.
    const double icon_cx = left - look.icon_gap * H - icon_r;
    const double icon_cy = double(box.y) + H / 2;
    paint_strokes(c, {Stroke{{icon_cx, icon_cy}}}, icon_r, 150, 165, 195);
    paint_strokes(c, {Stroke{{icon_cx - icon_r * 0.3, icon_cy - icon_r * 0.1}, {icon_cx + icon_r * 0.3, icon_cy - icon_r * 0.1}}},
                  std::max(0.5, icon_r * 0.15), 40, 45, 60);

    // Blurring comes after all shapes and before the noise, so edges soften while the noise stays
    // sharp from pixel to pixel.
    blur(c.r, c.w, c.h, look.blur);
    blur(c.g, c.w, c.h, look.blur);
    blur(c.b, c.w, c.h, look.blur);

    // The standard requires a deviation above zero, so look.noise must be positive.
    std::normal_distribution<double> noise(0.0, look.noise);
    for (std::int64_t y = 0; y < c.h; ++y)
        for (std::int64_t x = 0; x < c.w; ++x) {
            const std::size_t i = c.idx(x, y);
            std::uint8_t* px = frame.pixels.data() + (std::size_t(cy0 + y) * frame.width + std::size_t(cx0 + x)) * 4;
            const auto level = [&](double v) { return std::uint8_t(std::clamp(std::lround(v + noise(rng)), 0L, 255L)); };
            // Each call to level draws fresh noise. Every pixel of the area is replaced and made
            // opaque, so one frame can take counter after counter at the same box without traces
            // of the last.
            px[0] = level(c.r[i]);
            px[1] = level(c.g[i]);
            px[2] = level(c.b[i]);
            px[3] = 255;
        }
}

RgbaImage render_counter_frame(std::uint32_t width, std::uint32_t height, std::uint32_t value,
                               const CounterLook& look, std::uint32_t seed) {
    RgbaImage frame{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        frame.pixels[i] = frame.pixels[i + 1] = frame.pixels[i + 2] = 12;
        frame.pixels[i + 3] = 255;
    }
    // The same seed repeats an image only with the same standard library, as the distributions'
    // algorithms are not standardised.
    std::mt19937 rng(seed);
    render_counter(frame, compute_cs_region(width, height), value, look, rng);
    return frame;
}

void draw_value(RgbaImage& frame, const CsRegion& box, std::uint32_t value, const DigitStyle& style) {
    const PlacedDigits digits =
        place_digits(box, value, style.digit_height, style.stroke, style.right_margin, style.spacing, 0.0, 0.0);
    blend_strokes(frame, digits.glyphs, digits.radius, style.ink);
}

void draw_value_at(RgbaImage& frame, double left, double top, double digit_height, std::uint32_t value,
                   const DigitStyle& style) {
    const PlacedDigits digits = place_digits_from(left, top, digit_height, value, style.stroke, style.spacing);
    blend_strokes(frame, digits.glyphs, digits.radius, style.ink);
}

void draw_ring(RgbaImage& frame, double cx, double cy, double radius, double width, Rgb ink) {
    // The pen is centred half a width inside the outer edge: radius 10 and width 4 put ink from 6
    // to 10. A width above twice the radius collapses to a disc of half that width.
    const double r = std::max(0.0, radius - width / 2);
    blend_strokes(frame, {{arc(cx, cy, r, r, 0, 360)}}, width / 2, ink);
}

void draw_disc(RgbaImage& frame, double cx, double cy, double radius, Rgb ink) {
    blend_strokes(frame, {{Stroke{{cx, cy}}}}, radius, ink);
}

}  // namespace lanewatch::ocr_eval
