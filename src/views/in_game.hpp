#pragma once
#include <optional>

#include "app/state.hpp"
#include "match/summary.hpp"
#include "tui/buffer.hpp"

namespace lanewatch {

// Divides the body among the events panel, the summoners table and the CS panel by the
// three switches in `app`, and draws each visible panel. With a match panel to show, it
// takes a column of its own on the right (the whole body when the others are off) and the
// three share the rest as before.
struct MatchPanelInput {
    const MatchSummary& summary;
    double clock;  // match_clock of the summary
};
void render_in_game(tui::Buffer& buf, tui::Rect area, const App& app,
                    std::optional<MatchPanelInput> match = std::nullopt);

}  // namespace lanewatch
