/*
 * Builds the key help as a list of styled lines, sizes a box to fit them, centres it on the screen
 * and lets a Paragraph with a Block draw it. The order matters: blank lines are dropped before the
 * box is measured, and the closing hint is added last, once the inner height is known.
 */
#include "tui/widgets/help_overlay.hpp"

#include <algorithm>

#include "tui/text.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/paragraph.hpp"

namespace lanewatch::tui {

void render_help_overlay(tui::Buffer& buf, tui::Rect screen, const HelpContent& content) {
    std::size_t key_width = 0;
    for (const HelpRow& row : content.keys) key_width = std::max(key_width, tui::display_width(row.key));

    std::vector<tui::Line> lines;
    const tui::Style key_style = content.style.key;
    for (const HelpRow& row : content.keys) {
        // Padding is counted in display cells, so descriptions line up after wide characters too.
        // With a widest key of 9 cells, a key of 1 cell gets 10 blanks.
        const std::string pad(key_width - tui::display_width(row.key) + 2, ' ');
        const tui::Style text_style = row.applies ? tui::Style{} : content.style.dim;
        lines.emplace_back(std::vector<tui::Span>{{" " + row.key, row.applies ? key_style : text_style},
                                                  {pad + row.description, text_style}});
    }
    if (!content.notes.empty()) {
        lines.emplace_back();
        for (const std::string& note : content.notes) lines.emplace_back(" " + note);
    }
    lines.emplace_back();
    // On a short screen the gaps go before any text: the blank lines, last first.
    const std::size_t room = screen.height > 3 ? screen.height - 3u : 0u;  // the borders, the hint
    // erase() returns the line after the removed one, so the next --it reaches the line before it.
    // Five keys and two notes make 9 lines with the gaps; a screen 10 high has room for 7, so both
    // gaps go. Key rows and notes start with a space and never count as blank.
    for (auto it = lines.end(); lines.size() > room && it != lines.begin();) {
        --it;
        if (it->width() == 0) it = lines.erase(it);
    }
    const tui::Line hint(std::string(" ") + HELP_CLOSE_HINT, content.style.dim);

    std::size_t width = tui::display_width(content.title) + 2;
    // The left margin is already part of each line's text, so only the right one is added.
    for (const tui::Line& line : lines) width = std::max(width, line.width() + 1);
    width = std::max(width, hint.width() + 1);
    const std::size_t height = lines.size() + 1 + 2;  // the hint, the borders
    const auto box_width = static_cast<std::uint16_t>(std::min<std::size_t>(width + 2, screen.width));
    const auto box_height = static_cast<std::uint16_t>(std::min<std::size_t>(height, screen.height));
    // The box was limited to the screen's size above, so these differences cannot be negative.
    const tui::Rect box{static_cast<std::uint16_t>(screen.x + (screen.width - box_width) / 2),
                        static_cast<std::uint16_t>(screen.y + (screen.height - box_height) / 2), box_width,
                        box_height};

    buf.clear(box);
    const tui::Rect inner = tui::Block::inner(box);
    // Without an inner row, inner.height - 1u would wrap round to a huge count.
    if (inner.height > 0) {
        // The hint keeps the last row whatever had to be dropped above it.
        lines.resize(std::min<std::size_t>(lines.size(), inner.height - 1u));
        lines.push_back(hint);
    }
    tui::Paragraph paragraph{std::move(lines)};
    paragraph.block = tui::Block{.title = content.title, .title_style = content.style.title};
    paragraph.render(box, buf);
}

}  // namespace lanewatch::tui
