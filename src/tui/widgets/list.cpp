/*
 * Draws the block, then hands each item that fits in the remaining rows to draw_aligned with the
 * item's own alignment.
 */
#include "tui/widgets/list.hpp"

#include "tui/widgets/aligned.hpp"

namespace lanewatch::tui {

void List::render(Rect area, Buffer& buf) const {
    Rect r = area.intersection(buf.area());
    if (block) {
        block->render(r, buf);
        r = Block::inner(r);
    }
    for (std::size_t i = 0; i < items.size() && i < r.height; ++i) {
        detail::draw_aligned(buf, r.x, static_cast<std::uint16_t>(r.y + i), r.width, items[i], items[i].alignment);
    }
}

}  // namespace lanewatch::tui
