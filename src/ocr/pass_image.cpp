/*
 * Turns a light-on-dark glyph image into the dark-on-white picture the engine reads, and packs
 * such pictures as PNG. One scan both binarises the pixels and measures the ink box; the box is
 * then cut out with padding and enlarged if it is low. The PNG path runs the same preparation and
 * then hands the pixels to Leptonica.
 */
#include <algorithm>
#include <cstddef>

#include <leptonica/allheaders.h>

#include "ocr/pipeline.hpp"

namespace lanewatch {
namespace {

constexpr std::uint32_t kInkPadding = 5;
constexpr std::uint32_t kUpscaleBelowHeight = 30;

}  // namespace

GrayImage prepare_pass_pixels(const GrayImage& digits, std::uint8_t threshold) {
    const std::uint32_t w = digits.width;
    const std::uint32_t h = digits.height;

    // The engine reads dark text on white: the light HUD glyphs become black.
    GrayImage bin{w, h, std::vector<std::uint8_t>(digits.pixels.size())};
    // The minima start past the last pixel and the maxima at 0, so the first ink pixel sets all
    // four. Without ink they mean nothing, and any_ink keeps them from being used.
    std::uint32_t min_x = w, max_x = 0, min_y = h, max_y = 0;
    bool any_ink = false;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t i = std::size_t{y} * w + x;
            const bool ink = digits.pixels[i] > threshold;
            bin.pixels[i] = ink ? 0 : 255;
            if (ink) {
                any_ink = true;
                min_x = std::min(min_x, x);
                max_x = std::max(max_x, x);
                min_y = std::min(min_y, y);
                max_y = std::max(max_y, y);
            }
        }
    }

    GrayImage cut;
    if (!any_ink) {
        cut = std::move(bin);
    } else {
        const std::uint32_t x0 = min_x > kInkPadding ? min_x - kInkPadding : 0;
        const std::uint32_t y0 = min_y > kInkPadding ? min_y - kInkPadding : 0;
        // Ink in columns 10 to 19 of 70 gives x0 = 5 and a width of 9 + 10 + 1 = 20. Near the left
        // edge x0 stops at 0 but the width stays, so the right side gets the unused padding. The
        // limit w - x0 keeps the copy inside the row.
        const std::uint32_t cw = std::min(w - x0, max_x - min_x + 2 * kInkPadding + 1);
        const std::uint32_t ch = std::min(h - y0, max_y - min_y + 2 * kInkPadding + 1);
        cut.width = cw;
        cut.height = ch;
        cut.pixels.resize(std::size_t{cw} * ch);
        for (std::uint32_t y = 0; y < ch; ++y) {
            const auto* src = bin.pixels.data() + std::size_t{y0 + y} * w + x0;
            std::copy(src, src + cw, cut.pixels.data() + std::size_t{y} * cw);
        }
    }

    // The height of the cut decides, not that of the input: 29 rows become 87, while 30 stay as
    // they are.
    if (cut.height < kUpscaleBelowHeight) return upscale_lanczos3x(cut);
    return cut;
}

std::optional<std::string> encode_png_gray(const GrayImage& image) {
    if (image.width == 0 || image.height == 0) return std::nullopt;
    PIX* pix = pixCreate(static_cast<l_int32>(image.width), static_cast<l_int32>(image.height), 8);
    if (pix == nullptr) return std::nullopt;
    const l_int32 wpl = pixGetWpl(pix);
    l_uint32* data = pixGetData(pix);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        l_uint32* line = data + std::size_t(y) * static_cast<std::size_t>(wpl);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Leptonica keeps pixels in 32-bit words, with rows padded to whole words. The macro
            // finds the right byte on either byte order, so a plain row copy would not do.
            SET_DATA_BYTE(line, static_cast<l_int32>(x), image.at(x, y));
        }
    }
    l_uint8* bytes = nullptr;
    size_t size = 0;
    const l_ok rc = pixWriteMemPng(&bytes, &size, pix, 0.0f);
    pixDestroy(&pix);
    if (rc != 0 || bytes == nullptr) {
        if (bytes != nullptr) lept_free(bytes);
        return std::nullopt;
    }
    // The encoder's buffer belongs to the caller; it is copied before being released with
    // Leptonica's own function.
    std::string png(reinterpret_cast<const char*>(bytes), size);
    lept_free(bytes);
    return png;
}

std::optional<std::string> prepare_pass_image(const GrayImage& digits, std::uint8_t threshold) {
    return encode_png_gray(prepare_pass_pixels(digits, threshold));
}

}  // namespace lanewatch
