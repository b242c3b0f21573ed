#pragma once
// Plain row-major image buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lanewatch {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes: R, G, B, A
};

struct GrayImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height bytes

    std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
    friend bool operator==(const GrayImage&, const GrayImage&) = default;
};

}  // namespace lanewatch
