/*
 * Draws a box and its title by overwriting: edges, then sides, then corners, then the title.
 */
#include "tui/widgets/block.hpp"

namespace lanewatch::tui {

void Block::render(Rect area, Buffer& buf) const {
    const Rect r = area.intersection(buf.area());
    if (r.empty()) {
        return;
    }
    const auto x0 = r.x;
    const auto y0 = r.y;
    const auto x1 = static_cast<std::uint16_t>(r.right() - 1);
    const auto y1 = static_cast<std::uint16_t>(r.bottom() - 1);
    buf.set_run(x0, y0, r.width, "─", border_style);
    buf.set_run(x0, y1, r.width, "─", border_style);
    for (std::uint32_t y = y0; y <= y1; ++y) {
        buf.set_cell(x0, static_cast<std::uint16_t>(y), "│", border_style);
        buf.set_cell(x1, static_cast<std::uint16_t>(y), "│", border_style);
    }
    // The corners come last because the runs and the side loop have already written these cells.
    buf.set_cell(x0, y0, "┌", border_style);
    buf.set_cell(x1, y0, "┐", border_style);
    buf.set_cell(x0, y1, "└", border_style);
    buf.set_cell(x1, y1, "┘", border_style);
    // A width above 2 keeps r.width - 2 from wrapping and leaves both corners uncovered.
    if (r.width > 2 && !title.empty()) {
        buf.set_string(static_cast<std::uint16_t>(x0 + 1), y0, title, title_style,
                       static_cast<std::uint16_t>(r.width - 2));
    }
}

}  // namespace lanewatch::tui
