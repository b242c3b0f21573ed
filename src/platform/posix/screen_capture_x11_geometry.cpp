/*
 * Does the capture's arithmetic without calling X: it picks a monitor for a window by overlap,
 * then by distance, and prepares colour masks for scaling to 8 bits.
 */
#include "platform/posix/screen_capture_x11_geometry.hpp"

#include <algorithm>
#include <limits>

namespace lanewatch::platform::x11 {

std::optional<std::size_t> best_monitor(const Rect& window, std::span<const Rect> monitors) {
    std::optional<std::size_t> best;
    std::int64_t best_area = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i];
        // Negative or zero means no overlap. A window at x = 1800, width 400, shares 2200 - 1920 =
        // 280 columns with a monitor starting at 1920.
        const std::int64_t w = std::min(window.x + window.width, m.x + m.width) - std::max(window.x, m.x);
        const std::int64_t h = std::min(window.y + window.height, m.y + m.height) - std::max(window.y, m.y);
        if (w <= 0 || h <= 0) continue;
        // Strictly greater, so the earlier monitor wins a tie.
        if (w * h > best_area) {
            best_area = w * h;
            best = i;
        }
    }
    if (best) return best;

    // Twice the centres, so everything stays in integers.
    const std::int64_t cx = 2 * window.x + window.width;
    const std::int64_t cy = 2 * window.y + window.height;
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Rect& m = monitors[i];
        const std::int64_t dx = 2 * m.x + m.width - cx;
        const std::int64_t dy = 2 * m.y + m.height - cy;
        const std::int64_t distance = dx * dx + dy * dy;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

ChannelMask::ChannelMask(std::uint64_t mask) : mask_(mask) {
    if (mask == 0) return;
    while (((mask >> shift_) & 1u) == 0) ++shift_;
    // The channel's largest value: 0xf800 gives shift 11 and maximum 31, so extract() turns 16
    // into (4080 + 15) / 31 = 132.
    max_ = mask >> shift_;
}

}  // namespace lanewatch::platform::x11
