#pragma once
// Lines of styled spans, one per row from the top, each aligned left, centre or right
// within the area. No wrapping: text beyond the area's edge is cut.

#include <optional>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/text.hpp"
#include "tui/widgets/block.hpp"

namespace lanewatch::tui {

struct Paragraph {
    std::vector<Line> lines{};
    Alignment alignment = Alignment::Left;  // applies to lines whose own alignment is Left
    std::optional<Block> block{};             // drawn first; the text goes inside it

    void render(Rect area, Buffer& buf) const;
};

}  // namespace lanewatch::tui
