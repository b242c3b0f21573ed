#pragma once
// A list: one line per row from the top, cut at the bottom and at the right edge.

#include <optional>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/text.hpp"
#include "tui/widgets/block.hpp"

namespace lanewatch::tui {

struct List {
    std::vector<Line> items{};
    std::optional<Block> block{};

    void render(Rect area, Buffer& buf) const;
};

}  // namespace lanewatch::tui
