#pragma once
// The image side of screen reading: where the CS counter sits, cutting it out as grayscale,
// finding the glyph group at its right end and preparing the images the engine reads.
// Pure functions of their inputs.

#include <cstdint>
#include <optional>
#include <string>

#include "support/image.hpp"

namespace lanewatch {

struct CsRegion {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const CsRegion&, const CsRegion&) = default;
};

// The counter box for a capture of width x height pixels (163 units left of the right edge,
// 2 below the top, 70 x 24; one unit is one pixel at a height of 1080).
CsRegion compute_cs_region(std::uint32_t width, std::uint32_t height);

// The region, clamped to the capture, as 8-bit luma (0.2126 R + 0.7152 G + 0.0722 B).
GrayImage crop_region_gray(const RgbaImage& capture, const CsRegion& region);

struct DigitGroup {
    GrayImage image;         // full region height, the group plus a margin
    std::uint32_t glyphs = 0;  // number of glyph runs in the group
};

// The group of glyph runs at the right end of the region, or nothing without ink.
std::optional<DigitGroup> isolate_digits(const GrayImage& region);

// Binarises at `threshold` (brighter = ink = black), cuts the ink box plus 5 px, upscales x3
// with Lanczos-3 below 30 px and encodes as an 8-bit grayscale PNG. Nothing if encoding fails.
std::optional<std::string> prepare_pass_image(const GrayImage& digits, std::uint8_t threshold);

// The pixels prepare_pass_image encodes: black-on-white ink box plus 5 px, upscaled below 30 px.
GrayImage prepare_pass_pixels(const GrayImage& digits, std::uint8_t threshold);

// Exactly 3x in both directions with a Lanczos kernel of radius 3 (separable, vertical pass first,
// single-precision float, one rounding at the end). Taps that fall outside the image are dropped
// and the remaining weights renormalised to sum 1.
GrayImage upscale_lanczos3x(const GrayImage& image);

// 8-bit grayscale PNG in memory; nothing for an empty image or an encoder failure.
std::optional<std::string> encode_png_gray(const GrayImage& image);

}  // namespace lanewatch
