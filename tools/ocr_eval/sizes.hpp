#pragma once
// The capture sizes the counter box is laid out for.

#include <array>
#include <cstdint>

namespace lanewatch::ocr_eval {

struct CaptureSize {
    std::uint32_t width;
    std::uint32_t height;
};

inline constexpr std::array<CaptureSize, 7> kCaptureSizes{{
    {1920, 1080}, {2560, 1440}, {3440, 1440}, {3840, 2160}, {1920, 1200}, {1366, 768}, {1280, 720},
}};

}  // namespace lanewatch::ocr_eval
