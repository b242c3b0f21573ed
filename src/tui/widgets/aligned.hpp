#pragma once
// Drawing one line inside a one-row area with an alignment (internal to the widgets).

#include <algorithm>
#include <cstdint>

#include "tui/buffer.hpp"
#include "tui/text.hpp"

namespace lanewatch::tui::detail {

// A line wider than the area starts at the area's left edge and is cut at its right edge,
// whatever the alignment, so the beginning of the text stays readable. `visible` cells of
// the width are shown (a column cut by the edge of its table keeps its alignment).
inline void draw_aligned(Buffer& buf, std::uint16_t x, std::uint16_t y, std::uint16_t width, const Line& line,
                         Alignment alignment, std::uint16_t visible = UINT16_MAX) {
    visible = std::min(visible, width);
    if (visible == 0) {
        return;
    }
    std::size_t offset = 0;
    // The width is only needed to place centred or right-aligned text (it walks every grapheme).
    const std::size_t w = alignment == Alignment::Left ? 0 : line.width();
    if (alignment != Alignment::Left && w < width) {
        if (alignment == Alignment::Center) {
            offset = (width - w) / 2;
        } else if (alignment == Alignment::Right) {
            offset = width - w;
        }
    }
    if (offset >= visible) {
        return;
    }
    buf.set_line(static_cast<std::uint16_t>(x + offset), y, line, static_cast<std::uint16_t>(visible - offset));
}

}  // namespace lanewatch::tui::detail
