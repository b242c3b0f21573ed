#pragma once
// The " Match " box: each side's kills and objectives as a table (the rows the
// mode has), then the dead players soonest back first, then the downed
// inhibitors with their countdowns to `clock` (match_clock: the game time now).
// Sides are coloured and marked as the events panel does names: the active
// player's side blue and "+", the other red and "-", both gray and unmarked
// while the active player's side is unknown. The box is as wide and as high as
// what it holds needs (match_panel_size); in a smaller box the rows that do not
// fit give way to a last line that counts them ("+3 more", or the sections left
// out whole), and cells are cut at its right border.

#include <cstdint>

#include "match/summary.hpp"
#include "tui/buffer.hpp"
#include "views/palette.hpp"

namespace lanewatch {

// The widest the box grows, borders included.
inline constexpr std::uint16_t kMatchPanelWidth = 42;

// The box's size for what it holds at `clock`, borders included: its width at
// most kMatchPanelWidth.
struct MatchPanelSize {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};
MatchPanelSize match_panel_size(const MatchSummary& summary, double clock);

// From this width on the box stands in a column of its own beside the other
// panels; on a narrower screen that column would squeeze them (events cut to a
// few words, the summoners' rank and party gone), so the box goes under or
// beside the shortest panel instead.
inline constexpr std::uint16_t kMatchPanelColumnScreen = 140;

// The box at the top of `room`: its height from its rows, its width `size`'s,
// both at most the room's.
tui::Rect match_panel_box(tui::Rect room, MatchPanelSize size);

void render_match_panel(tui::Buffer& buf, tui::Rect area, const MatchSummary& summary, double clock,
                        const Palette& palette);

}  // namespace lanewatch
