#pragma once
// A line chart: an x axis along the bottom and a y axis at the left, each with a title and
// labels spread evenly (first at the origin, last at the far end), and datasets drawn as
// connected lines of Braille dots (2 x 4 dots per cell). Where datasets overlap in a cell,
// the one drawn last sets the cell's colour. No legend is drawn for unnamed datasets.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/style.hpp"
#include "tui/widgets/block.hpp"

namespace lanewatch::tui {

struct Axis {
    std::string title;
    Style style{};                   // axis line, labels and title
    double min = 0.0;
    double max = 1.0;
    std::vector<std::string> labels;  // usually three
};

struct Dataset {
    std::string name;  // empty: no legend entry
    std::vector<std::pair<double, double>> points;
    Style style{};
};

struct Chart {
    std::vector<Dataset> datasets;
    Axis x_axis;
    Axis y_axis;
    std::optional<Block> block;

    void render(Rect area, Buffer& buf) const;
};

}  // namespace lanewatch::tui
