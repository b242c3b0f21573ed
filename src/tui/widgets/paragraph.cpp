/*
 * Draws the block, then one line per remaining row through draw_aligned.
 */
#include "tui/widgets/paragraph.hpp"

#include "tui/widgets/aligned.hpp"

namespace lanewatch::tui {

void Paragraph::render(Rect area, Buffer& buf) const {
    Rect r = area.intersection(buf.area());
    if (block) {
        block->render(r, buf);
        r = Block::inner(r);
    }
    for (std::size_t i = 0; i < lines.size() && i < r.height; ++i) {
        const Line& line = lines[i];
        // Left doubles as "not set", so a line cannot ask for Left inside a centred paragraph.
        const Alignment a = line.alignment == Alignment::Left ? alignment : line.alignment;
        detail::draw_aligned(buf, r.x, static_cast<std::uint16_t>(r.y + i), r.width, line, a);
    }
}

}  // namespace lanewatch::tui
