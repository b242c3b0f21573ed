#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "match/cs_sample.hpp"
#include "tui/buffer.hpp"
#include "views/palette.hpp"

namespace lanewatch {

// The CS a curve gives by a game minute.
struct CsAtMinute {
    double minute = 0.0;
    double cs = 0.0;
    friend bool operator==(const CsAtMinute&, const CsAtMinute&) = default;
};

// The lines the player may add to the chart (key "g"): what they usually farm by each minute
// on this champion or role, and the most the lane has given so far.
struct CsGuides {
    std::span<const CsAtMinute> usual;  // empty: too few alike matches
    std::string_view usual_legend;      // "usual Zyra SUPPORT, 7 games"
    std::span<const CsAtMinute> lane_max;
    std::optional<double> usual_now;  // the usual CS at the current minute, for the overlay
};

// What the CS panel draws.
struct CsPanelInput {
    const std::vector<CsSample>& player;
    const std::vector<CsSample>& opponent;  // the lane opponent's
    double best_cs_per_min = 0.0;
    std::int64_t cs = 0;  // the CS shown, and where it came from
    double game_time = 0.0;
    CsSource source = CsSource::None;
    std::optional<CsGuides> guides = std::nullopt;  // shown when given
};

// The CS-per-minute chart of the player ("you", Braille dots) and the lane opponent ("opp",
// a line of "x") with the current-figures overlay; with guides, the usual and the lane's
// maximum as CS per minute too, muted and dim, named in the legend, and the overlay's
// difference to the usual.
void render_cs_panel(tui::Buffer& buf, tui::Rect area, const CsPanelInput& input, const Palette& palette);

}  // namespace lanewatch
