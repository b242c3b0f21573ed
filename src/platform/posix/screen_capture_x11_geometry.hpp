#pragma once
// Pure helpers of the X11 capture: which monitor a window belongs to, and turning a pixel of
// any true-colour visual into 8-bit channels.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lanewatch::platform::x11 {

struct Rect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Index of the rectangle that overlaps `window` most; with no overlap at all, the one whose
// centre is nearest to the window's centre; the first on ties. Nothing for an empty list.
std::optional<std::size_t> best_monitor(const Rect& window, std::span<const Rect> monitors);

// One colour channel of a visual: where its bits sit in a pixel value.
class ChannelMask {
public:
    explicit ChannelMask(std::uint64_t mask);
    // The channel scaled to 0..255.
    std::uint8_t extract(std::uint64_t pixel) const {
        if (max_ == 0) return 0;
        const std::uint64_t v = (pixel & mask_) >> shift_;
        return static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_);
    }

private:
    std::uint64_t mask_ = 0;
    unsigned shift_ = 0;
    std::uint64_t max_ = 0;
};

}  // namespace lanewatch::platform::x11
