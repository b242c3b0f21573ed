/*
 * Draws the block, then the header and rows from the top down until the area is full. Both go
 * through draw_row, so they share the same column positions.
 */
#include "tui/widgets/table.hpp"

#include <algorithm>

#include "tui/widgets/aligned.hpp"

namespace lanewatch::tui {

namespace {

void draw_row(const TableRow& row, const std::vector<std::uint16_t>& widths, std::uint16_t spacing, Rect r,
              std::uint16_t y, Buffer& buf) {
    // Styles go from the widest area to the narrowest, row, cell, then text, so the later ones
    // apply on top.
    buf.set_style(Rect{r.x, y, r.width, 1}, row.style);
    std::uint32_t x = r.x;
    for (std::size_t col = 0; col < widths.size() && x < r.right(); ++col) {
        const auto w = static_cast<std::uint16_t>(std::min<std::uint32_t>(widths[col], r.right() - x));
        // A row with too few cells leaves the other columns blank in the row's style.
        if (col < row.cells.size()) {
            const TableCell& cell = row.cells[col];
            const Rect cell_area{static_cast<std::uint16_t>(x), y, w, 1};
            buf.set_style(cell_area, cell.style);
            // Aligned in the full column width but shown only in w cells: a column 10 wide with 4
            // visible hides a right-aligned "abc", which starts at offset 7.
            detail::draw_aligned(buf, cell_area.x, y, widths[col], cell.content, cell.content.alignment, w);
        }
        x += std::uint32_t{widths[col]} + spacing;
    }
}

}  // namespace

void Table::render(Rect area, Buffer& buf) const {
    Rect r = area.intersection(buf.area());
    if (block) {
        block->render(r, buf);
        r = Block::inner(r);
    }
    std::uint32_t y = r.y;
    if (header && y < r.bottom()) {
        draw_row(*header, widths, column_spacing, r, static_cast<std::uint16_t>(y), buf);
        ++y;
    }
    for (const TableRow& row : rows) {
        if (y >= r.bottom()) {
            break;
        }
        draw_row(row, widths, column_spacing, r, static_cast<std::uint16_t>(y), buf);
        ++y;
    }
}

}  // namespace lanewatch::tui
