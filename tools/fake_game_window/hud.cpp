#include "hud.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ocr/pipeline.hpp"

namespace lanewatch::fake_game {
namespace {

struct Point {
    double x;
    double y;
};
using Stroke = std::vector<Point>;
using Glyph = std::vector<Stroke>;

// Glyph space: 0.6 wide, 1 tall (the digit height), y downwards; strokes are centre lines.
constexpr double glyph_width = 0.6;
constexpr double stroke_radius = 0.085;
constexpr double glyph_gap = 0.22;

Stroke arc(double cx, double cy, double rx, double ry, double from_deg, double to_deg) {
    Stroke s;
    const int steps = std::max(6, static_cast<int>(std::fabs(to_deg - from_deg) / 8.0));
    for (int i = 0; i <= steps; ++i) {
        const double a = (from_deg + (to_deg - from_deg) * i / steps) * std::numbers::pi / 180.0;
        s.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return s;
}

Stroke then(Stroke s, std::initializer_list<Point> more) {
    s.insert(s.end(), more);
    return s;
}

Glyph mirrored(const Glyph& glyph) {
    Glyph out = glyph;
    for (auto& stroke : out)
        for (auto& p : stroke) p = {glyph_width - p.x, 1.0 - p.y};
    return out;
}

Glyph glyph(int digit) {
    switch (digit) {
        case 0: return {arc(0.3, 0.5, 0.22, 0.42, 0, 360)};
        case 1: return {{{0.38, 0.08}, {0.38, 0.92}}, {{0.38, 0.08}, {0.12, 0.28}}};
        case 2: return {then(arc(0.3, 0.3, 0.22, 0.22, 200, 380), {{0.08, 0.92}, {0.54, 0.92}})};
        case 3: return {arc(0.3, 0.28, 0.2, 0.2, 210, 450), arc(0.3, 0.71, 0.23, 0.22, 270, 510)};
        case 4: return {{{0.44, 0.92}, {0.44, 0.08}, {0.06, 0.66}, {0.56, 0.66}}};
        case 5: return {{{0.52, 0.08}, {0.14, 0.08}, {0.1, 0.46}}, arc(0.3, 0.67, 0.23, 0.25, 215, 505)};
        case 6: return {arc(0.3, 0.68, 0.22, 0.24, 0, 360), arc(0.6, 0.68, 0.52, 0.6, 180, 250)};
        case 7: return {{{0.06, 0.08}, {0.54, 0.08}, {0.22, 0.92}}};
        case 8: return {arc(0.3, 0.28, 0.19, 0.2, 0, 360), arc(0.3, 0.71, 0.23, 0.22, 0, 360)};
        case 9: return mirrored(glyph(6));
        default: return {};
    }
}

double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

constexpr std::array<std::uint8_t, 3> background{14, 20, 28};
constexpr std::array<std::uint8_t, 3> ink{228, 226, 214};

void blend(RgbaImage& frame, std::uint32_t x, std::uint32_t y, double coverage) {
    std::uint8_t* px = &frame.pixels[(std::size_t{y} * frame.width + x) * 4];
    for (int c = 0; c < 3; ++c)
        px[c] = static_cast<std::uint8_t>(std::lround(px[c] + (ink[static_cast<std::size_t>(c)] - px[c]) * coverage));
}

// Paints one glyph with its top-left corner at (left, top) pixels, `size` pixels tall.
void paint_glyph(RgbaImage& frame, const Glyph& g, double left, double top, double size) {
    const double radius = stroke_radius * size;
    const auto x0 = static_cast<std::int64_t>(std::floor(left - radius - 1));
    const auto x1 = static_cast<std::int64_t>(std::ceil(left + glyph_width * size + radius + 1));
    const auto y0 = static_cast<std::int64_t>(std::floor(top - radius - 1));
    const auto y1 = static_cast<std::int64_t>(std::ceil(top + size + radius + 1));
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y < std::min<std::int64_t>(y1, frame.height); ++y) {
        for (std::int64_t x = std::max<std::int64_t>(x0, 0); x < std::min<std::int64_t>(x1, frame.width); ++x) {
            const Point p{(static_cast<double>(x) + 0.5 - left) / size, (static_cast<double>(y) + 0.5 - top) / size};
            double nearest = 1e9;
            for (const auto& stroke : g)
                for (std::size_t i = 0; i + 1 < stroke.size(); ++i)
                    nearest = std::min(nearest, distance_to_segment(p, stroke[i], stroke[i + 1]));
            const double coverage = std::clamp(radius + 0.5 - nearest * size, 0.0, 1.0);
            if (coverage > 0) blend(frame, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), coverage);
        }
    }
}

}  // namespace

RgbaImage render_hud(std::uint32_t width, std::uint32_t height, std::uint32_t value) {
    RgbaImage frame{width, height, {}};
    frame.pixels.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        frame.pixels[i + 0] = background[0];
        frame.pixels[i + 1] = background[1];
        frame.pixels[i + 2] = background[2];
        frame.pixels[i + 3] = 255;
    }
    const CsRegion box = compute_cs_region(width, height);
    const double size = 0.62 * box.height;
    const double advance = (glyph_width + glyph_gap) * size;
    const std::string digits = std::to_string(value);
    const double right = box.x + box.width - 0.15 * box.height;
    const double top = box.y + (box.height - size) / 2.0;
    double left = right - static_cast<double>(digits.size()) * advance + glyph_gap * size;
    for (char c : digits) {
        paint_glyph(frame, glyph(c - '0'), left, top, size);
        left += advance;
    }
    return frame;
}

}  // namespace lanewatch::fake_game
