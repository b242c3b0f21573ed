#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "ocr/pipeline.hpp"

namespace lanewatch {
namespace {

constexpr int kScale = 3;
constexpr float kRadius = 3.0f;

float sinc(float x) {
    if (x == 0.0f) return 1.0f;
    const float a = std::numbers::pi_v<float> * x;
    return std::sin(a) / a;
}

float lanczos3(float d) {
    d = std::fabs(d);
    return d < kRadius ? sinc(d) * sinc(d / kRadius) : 0.0f;
}

constexpr int kTaps = 6;  // |d| < 3 covers at most six source samples

// For one destination index: six consecutive source samples starting at `first` (which may lie
// before the image) and their weights; samples outside the image weigh 0.
struct Taps {
    int first = 0;
    std::array<float, kTaps> weights{};
};

// For every destination index along one axis: the in-range source samples within the kernel
// radius of the destination's centre, mapped back as src = (dst + 0.5) / 3 - 0.5. Samples
// beyond the image edge are left out and the rest renormalised, so edges are not smeared by
// replicated pixels.
std::vector<Taps> axis_taps(std::uint32_t src_len) {
    std::vector<Taps> taps(std::size_t{src_len} * kScale);
    for (std::size_t dst = 0; dst < taps.size(); ++dst) {
        const float centre = (static_cast<float>(dst) + 0.5f) / static_cast<float>(kScale) - 0.5f;
        const int lo = static_cast<int>(std::floor(centre - kRadius)) + 1;
        Taps& t = taps[dst];
        t.first = lo;
        float sum = 0.0f;
        for (int k = 0; k < kTaps; ++k) {
            const int i = lo + k;
            if (i < 0 || i >= static_cast<int>(src_len)) continue;
            t.weights[std::size_t(k)] = lanczos3(static_cast<float>(i) - centre);
            sum += t.weights[std::size_t(k)];
        }
        for (float& w : t.weights) w /= sum;
    }
    return taps;
}

std::uint8_t to_level(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

}  // namespace

GrayImage upscale_lanczos3x(const GrayImage& image) {
    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    GrayImage out;
    out.width = w * kScale;
    out.height = h * kScale;
    out.pixels.resize(std::size_t{out.width} * out.height);
    if (w == 0 || h == 0) return out;

    const std::vector<Taps> rows = axis_taps(h);
    const std::vector<Taps> cols = axis_taps(w);

    // Vertical pass into a float buffer of w x 3h, padded by kTaps columns of zeros on each
    // side so the horizontal pass always reads six samples; nothing is rounded between passes.
    const std::size_t stride = std::size_t{w} + 2 * kTaps;
    std::vector<float> tall(stride * out.height, 0.0f);
    for (std::uint32_t dy = 0; dy < out.height; ++dy) {
        const Taps& t = rows[dy];
        float* dst = tall.data() + std::size_t{dy} * stride + kTaps;
        for (int k = 0; k < kTaps; ++k) {
            const int sy = t.first + k;
            if (sy < 0 || sy >= static_cast<int>(h)) continue;
            const float wk = t.weights[std::size_t(k)];
            const std::uint8_t* src = image.pixels.data() + std::size_t(sy) * w;
            for (std::uint32_t x = 0; x < w; ++x) dst[x] += wk * static_cast<float>(src[x]);
        }
    }

    for (std::uint32_t y = 0; y < out.height; ++y) {
        const float* src = tall.data() + std::size_t{y} * stride + kTaps;
        std::uint8_t* dst = out.pixels.data() + std::size_t{y} * out.width;
        for (std::uint32_t dx = 0; dx < out.width; ++dx) {
            const Taps& t = cols[dx];
            const float* s = src + t.first;
            float acc = 0.0f;
            for (int k = 0; k < kTaps; ++k) acc += t.weights[std::size_t(k)] * s[k];
            dst[dx] = to_level(acc);
        }
    }
    return out;
}

}  // namespace lanewatch
