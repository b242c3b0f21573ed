/*
 * Positions and sizes are stored as 16-bit cells, but edges are computed in 32 bits so that x +
 * width cannot wrap; results are narrowed when a new rectangle is built. Neither intersection nor
 * inner reports failure: when there is no room, the result has width and height both 0.
 */
#pragma once
// Rectangles in cell coordinates.

#include <algorithm>
#include <cstdint>

namespace lanewatch::tui {

struct Rect {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    constexpr std::uint32_t area() const { return std::uint32_t{width} * height; }
    constexpr bool empty() const { return width == 0 || height == 0; }
    constexpr std::uint32_t left() const { return x; }
    constexpr std::uint32_t top() const { return y; }
    constexpr std::uint32_t right() const { return std::uint32_t{x} + width; }    // exclusive
    constexpr std::uint32_t bottom() const { return std::uint32_t{y} + height; }  // exclusive

    // The overlap of two rectangles; empty (with width or height 0) when they do not meet.
    constexpr Rect intersection(const Rect& o) const {
        const std::uint32_t x0 = std::max(left(), o.left());
        const std::uint32_t y0 = std::max(top(), o.top());
        const std::uint32_t x1 = std::min(right(), o.right());
        const std::uint32_t y1 = std::min(bottom(), o.bottom());
        // Must come before the subtractions below, which are unsigned and would wrap. Columns 0-4
        // against 8-11 give x0 = 8 and x1 = 5, so the result is empty at x 8; rectangles that
        // merely touch (x1 == x0) are empty too.
        if (x1 <= x0 || y1 <= y0) {
            return Rect{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), 0, 0};
        }
        return Rect{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
                    static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
    }

    // The rectangle less `margin` cells on every side (empty when too small).
    constexpr Rect inner(std::uint16_t margin = 1) const {
        const std::uint32_t twice = 2u * margin;
        // Margin 2 in width 3 needs 4 cells, so both sizes become 0 whatever the height. The min
        // keeps the origin from passing the far edge.
        if (width < twice || height < twice) {
            return Rect{static_cast<std::uint16_t>(x + std::min<std::uint32_t>(margin, width)),
                        static_cast<std::uint16_t>(y + std::min<std::uint32_t>(margin, height)), 0, 0};
        }
        return Rect{static_cast<std::uint16_t>(x + margin), static_cast<std::uint16_t>(y + margin),
                    static_cast<std::uint16_t>(width - twice), static_cast<std::uint16_t>(height - twice)};
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace lanewatch::tui
