/*
 * Draws a hint at the right end of a line and returns what remains to its left.
 */
#include "tui/widgets/key_hint.hpp"

#include <algorithm>

#include "tui/text.hpp"

namespace lanewatch::tui {

Rect render_key_hint(Buffer& buf, Rect line, std::string_view hint, Style style) {
    if (hint.empty() || line.width == 0 || line.height == 0) return line;
    const std::size_t width = std::min<std::size_t>(display_width(hint), line.width);
    const auto x = static_cast<std::uint16_t>(line.x + line.width - width);
    buf.set_string(x, line.y, hint, style, static_cast<std::uint16_t>(width));
    // On 80 cells a 15-cell hint leaves 65, and 63 after the gap; a hint filling the line leaves
    // width 0.
    const std::size_t rest = line.width - width;
    const std::size_t gap = std::min<std::size_t>(rest, 2);
    return Rect{line.x, line.y, static_cast<std::uint16_t>(rest - gap), line.height};
}

}  // namespace lanewatch::tui
