#pragma once
// Erases an area: every cell becomes a blank in the default style.

#include "tui/buffer.hpp"

namespace lanewatch::tui {

struct Clear {
    void render(Rect area, Buffer& buf) const { buf.clear(area); }
};

}  // namespace lanewatch::tui
