/*
 * Holds no state and makes no system calls: one function reorders captured pixels row by row, the
 * other takes the first usable name of three.
 */
#include "platform/windows/screen_capture_pixels.hpp"

namespace lanewatch::platform::windows {

RgbaImage bgra_to_rgba(const std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height) {
    RgbaImage out{width, height, {}};
    out.pixels.resize(std::size_t{width} * height * 4);
    std::uint8_t* dst = out.pixels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row is located from the stride, not from where the last one ended, so row padding
        // is skipped: with width 3 and stride 16, row 1 starts at byte 16, not 12.
        const std::uint8_t* src = pixels + std::size_t{y} * stride;
        for (std::uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = 255;
        }
    }
    return out;
}

std::optional<std::string> application_name(const std::optional<std::string>& file_description,
                                             const std::optional<std::string>& product_name,
                                             const std::optional<std::string>& file_name) {
    for (const auto* candidate : {&file_description, &product_name, &file_name}) {
        if (*candidate && !(*candidate)->empty()) return **candidate;
    }
    return std::nullopt;
}

}  // namespace lanewatch::platform::windows
