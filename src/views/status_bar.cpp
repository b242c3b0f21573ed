/*
 * Draws the status line from right to left in order of claim: the key hint takes its room first,
 * then the update notice if there is one, and the message on the left gets what remains. left_text
 * chooses that message and its style together, and draw_text puts each piece into its part of the
 * line.
 */
#include "views/status_bar.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tui/layout.hpp"
#include "tui/text.hpp"
#include "tui/widgets/key_hint.hpp"
#include "tui/widgets/paragraph.hpp"
#include "views/clock.hpp"

namespace lanewatch {

namespace {

struct LeftText {
    std::string text;
    tui::Style style;
};

// The order of the checks is the priority: an error hides a status message, and either of them
// hides the game phase.
LeftText left_text(const StatusBarInput& input, const Palette& palette) {
    if (input.error) {
        return {"API error: " + *input.error, palette.error};
    }
    if (input.status) {
        return {*input.status, input.status_is_warning ? palette.warning : palette.ok};
    }
    switch (input.phase) {
        case GamePhase::Unknown: return {"Waiting for game to start...", palette.dim};
        case GamePhase::Loading: return {"Game loading", palette.dim};
        case GamePhase::InProgress:
            // A game time of 754.9 shows as 12:34, its fraction dropped.
            return {"In game — " + clock_text(whole_seconds(input.game_time)), palette.dim};
    }
    // Reached only if phase holds a value outside the cases above; it keeps the function from
    // ending without a return value.
    return {"Waiting for game to start...", palette.dim};
}

void draw_text(tui::Buffer& buf, tui::Rect area, std::string text, tui::Style style, tui::Alignment alignment) {
    tui::Paragraph paragraph;
    paragraph.lines.emplace_back(std::move(text), style);
    paragraph.alignment = alignment;
    paragraph.render(area, buf);
}

}  // namespace

void render_status_bar(tui::Buffer& buf, tui::Rect line, const StatusBarInput& input, const Palette& palette) {
    const tui::Rect area = tui::render_key_hint(buf, line, input.key_hint, palette.muted);
    LeftText left = left_text(input, palette);
    if (!input.update_version) {
        draw_text(buf, area, std::move(left.text), left.style, tui::Alignment::Left);
        return;
    }
    std::string notice = "update available: v" + *input.update_version + " — " +
                         input.update_advice.value_or("run lanewatch --update");
    // The 2 extra cells keep the right-aligned notice off the left text. Capping the count at
    // 65533 first keeps the sum within 65535. For version 1.4.0 with the usual advice, 49
    // characters ask for 51 cells.
    const std::size_t counted = std::min<std::size_t>(tui::char_count(notice), 65535 - 2) + 2;
    // On a line narrower than that the notice takes the whole area and the left text gets no
    // cells.
    const auto width = static_cast<std::uint32_t>(std::min<std::size_t>(counted, area.width));
    const std::array constraints{tui::Constraint::min(0), tui::Constraint::length(width)};
    const auto parts = tui::split(area, tui::Direction::Horizontal, constraints);
    draw_text(buf, parts[0], std::move(left.text), left.style, tui::Alignment::Left);
    draw_text(buf, parts[1], std::move(notice), palette.notice, tui::Alignment::Right);
}

}  // namespace lanewatch
