#pragma once
// A line chart: an x axis along the bottom and a y axis at the left, each with a title and
// labels spread evenly (first at the origin, last at the far end), and datasets drawn as
// connected lines of Braille dots (2 x 4 dots per cell). Where datasets overlap in a cell,
// their dots combine and the one drawn last sets the cell's colour. Named datasets are listed
// at the top right of the plotting area in their style; no legend is drawn for unnamed ones.
//
// Layout inside the area (less the block's borders when there is a block):
//
//   CS/min            <- y title, top row at the left (this row exists only with a y title)
//     10│       ⢀⠔⠁
//       │    ⢀⠔⠁
//      5│  ⡠⠊
//       │⡠⠊   Game Time  <- x title, right end of the row above the x axis line
//      0│⠁
//       └────────────  <- x axis line with the corner under the y axis
//       0:00  0:45  1:30  <- x labels (this row exists only with x labels)
//
// - The y labels sit right-aligned in a left gutter as wide as the widest label; the y axis
//   line "│" is the column right of the gutter, from below the title row to above the x axis.
// - y labels: the first on the plotting area's bottom row (the row of y.min), the last on its
//   top row (y.max), the others evenly between (rounded to the nearest row).
// - x labels: the first starts at the plotting area's first column (the column of x.min),
//   the last ends at the area's right edge, the others are centred at evenly spread columns.
// - The plotting area is what remains: right of the y axis, below the title row, above the
//   x axis line. x in [x.min, x.max] maps onto its 2 * width dot columns, y in [y.min, y.max]
//   onto its 4 * height dot rows (y.max at the top); lines are clipped to these ranges, and
//   points with a NaN coordinate break the line.
// - Titles, labels and axis lines use the axis style. Labels, the x title and the legend are
//   drawn over the data; everything is cut at the area's edges.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/style.hpp"
#include "tui/widgets/block.hpp"

namespace lanewatch::tui {

struct Axis {
    std::string title{};
    Style style{};                   // axis line, labels and title
    double min = 0.0;
    double max = 1.0;
    std::vector<std::string> labels{};  // usually three
};

struct Dataset {
    std::string name{};  // empty: no legend entry
    std::vector<std::pair<double, double>> points{};
    Style style{};
    // Empty: Braille dots. Else a one-cell glyph drawn in each cell the line owns, so that
    // lines are told apart without colour.
    std::string marker{};
};

struct Chart {
    std::vector<Dataset> datasets{};
    Axis x_axis{};
    Axis y_axis{};
    std::optional<Block> block{};

    void render(Rect area, Buffer& buf) const;
};

}  // namespace lanewatch::tui
