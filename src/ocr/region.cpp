/*
 * Places the counter box for a given capture size and copies that box out as grayscale. All box
 * measures scale with the capture's height alone, and the width only moves the right edge they are
 * counted from. Both steps clamp to the capture, so an oversized or outlying box shrinks, down to
 * an empty image.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "ocr/pipeline.hpp"

namespace lanewatch {
namespace {

std::uint32_t clamp_truncate(double v) {
    // NaN cannot arise from finite sizes, but keep it at 0 rather than undefined.
    if (!(v > 0.0)) return 0;
    // Converting a double that does not fit the integer type is undefined, so large values
    // saturate first.
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(std::trunc(v));
}

std::uint32_t positive_difference(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

CsRegion compute_cs_region(std::uint32_t width, std::uint32_t height) {
    const double s = static_cast<double>(height) / 1080.0;
    CsRegion r;
    // At 1920 x 1080 the box is 70 x 24 at (1757, 2); at 3840 x 2160 it is 140 x 48 at (3514, 4).
    r.x = clamp_truncate(static_cast<double>(width) + (-163.0 * s));
    r.y = clamp_truncate(s + s);
    r.width = std::min(positive_difference(width, r.x), clamp_truncate(70.0 * s));
    r.height = std::min(positive_difference(height, r.y), clamp_truncate(24.0 * s));
    return r;
}

GrayImage crop_region_gray(const RgbaImage& capture, const CsRegion& region) {
    // The origin is clamped before the size, otherwise the subtractions below could wrap.
    const std::uint32_t x0 = std::min(region.x, capture.width);
    const std::uint32_t y0 = std::min(region.y, capture.height);
    const std::uint32_t w = std::min(region.width, capture.width - x0);
    const std::uint32_t h = std::min(region.height, capture.height - y0);

    GrayImage out;
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        // Captures have four bytes per pixel, and the fourth, alpha, plays no part in the luma.
        const std::uint8_t* src = capture.pixels.data() + (std::size_t{y0 + y} * capture.width + x0) * 4;
        std::uint8_t* dst = out.pixels.data() + std::size_t{y} * w;
        for (std::uint32_t x = 0; x < w; ++x, src += 4) {
            // Rounded to nearest; the weights sum to 1, so white stays 255.
            const double l = 0.2126 * src[0] + 0.7152 * src[1] + 0.0722 * src[2];
            dst[x] = static_cast<std::uint8_t>(std::min(255.0, std::floor(l + 0.5)));
        }
    }
    return out;
}

}  // namespace lanewatch
