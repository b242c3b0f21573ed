#pragma once
// The keys hint at the right end of a screen's bottom line ("q quit  ? keys"): drawn first,
// so that on a narrow screen everything else on the line gives way before it does.

#include <string_view>

#include "tui/buffer.hpp"
#include "tui/rect.hpp"
#include "tui/style.hpp"

namespace lanewatch::tui {

// Draws `hint` right-aligned in `line`, in `style`, and returns the part of `line` left for the
// rest, two cells short of the hint (all of `line` for an empty hint).
Rect render_key_hint(Buffer& buf, Rect line, std::string_view hint, Style style);

}  // namespace lanewatch::tui
