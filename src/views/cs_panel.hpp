#pragma once
#include <cstdint>
#include <vector>

#include "match/cs_sample.hpp"
#include "tui/buffer.hpp"
#include "views/palette.hpp"

namespace lanewatch {

// What the CS panel draws.
struct CsPanelInput {
    const std::vector<CsSample>& player;
    const std::vector<CsSample>& opponent;  // the lane opponent's
    double best_cs_per_min = 0.0;
    std::int64_t cs = 0;  // the CS shown, and where it came from
    double game_time = 0.0;
    CsSource source = CsSource::None;
};

// The CS-per-minute chart of the player ("you", Braille dots) and the lane opponent ("opp",
// a line of "x") with the current-figures overlay.
void render_cs_panel(tui::Buffer& buf, tui::Rect area, const CsPanelInput& input, const Palette& palette);

}  // namespace lanewatch
