/*
 * Draws the waiting box as one centred paragraph made of a spinner line and the notes. It keeps no
 * state: the spinner moves only because the caller passes a new tick.
 */
#include "views/waiting.hpp"

#include <array>
#include <string>

#include "tui/widgets/block.hpp"
#include "tui/widgets/paragraph.hpp"

namespace lanewatch {

namespace {
constexpr std::array<const char*, 10> kSpinnerFrames = {"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"};
}  // namespace

void render_waiting(tui::Buffer& buf, tui::Rect area, std::uint64_t tick, const Palette& palette,
                    const std::vector<std::string>& notes) {
    // The remainder keeps the index in range for any tick: 13 shows the frame at index 3.
    std::string text = kSpinnerFrames[tick % kSpinnerFrames.size()];
    text += " Waiting for game to start...";
    tui::Paragraph paragraph;
    paragraph.lines.emplace_back(std::move(text));
    // The blank row is added only when notes follow it.
    if (!notes.empty()) paragraph.lines.emplace_back();
    for (const std::string& note : notes) paragraph.lines.emplace_back(note, palette.muted);
    paragraph.alignment = tui::Alignment::Center;
    paragraph.block = tui::Block{.title = " lanewatch "};
    paragraph.render(area, buf);
}

}  // namespace lanewatch
