#pragma once
// A table with fixed column widths separated by `column_spacing` cells, a header row and
// rows of cells. Each cell is one line; text is cut at the column's edge; a cell can be
// right-aligned. Rows that do not fit the area are not drawn.

#include <cstdint>
#include <optional>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/text.hpp"
#include "tui/widgets/block.hpp"

namespace lanewatch::tui {

struct TableCell {
    Line content{};  // its alignment decides where the text sits in the column
    Style style{};  // applied to the whole cell area, under the spans' own styles
};

struct TableRow {
    std::vector<TableCell> cells{};
    Style style{};  // applied to the whole row, under the cells' styles
};

struct Table {
    std::optional<TableRow> header{};
    std::vector<TableRow> rows{};
    std::vector<std::uint16_t> widths{};
    std::uint16_t column_spacing = 1;
    std::optional<Block> block{};

    void render(Rect area, Buffer& buf) const;
};

}  // namespace lanewatch::tui
