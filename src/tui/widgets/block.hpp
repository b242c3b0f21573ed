#pragma once
// A box with plain single-line borders on all four sides and an optional title on the
// top border at the left ("┌ title ───┐"). The title is cut at the right corner.
// Like every widget, the box is drawn in the part of its area that lies inside the buffer.
// A box one cell high or wide shows only its corners and lines along that edge.

#include <optional>
#include <string>

#include "tui/buffer.hpp"
#include "tui/rect.hpp"
#include "tui/style.hpp"

namespace lanewatch::tui {

struct Block {
    std::string title{};   // drawn as given, e.g. " Events "
    Style title_style{};
    Style border_style{};

    // The area inside the borders.
    static Rect inner(Rect area) { return area.inner(1); }
    void render(Rect area, Buffer& buf) const;
};

}  // namespace lanewatch::tui
