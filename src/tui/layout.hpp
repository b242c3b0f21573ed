#pragma once
// Constraint layouts: an area is split along one direction into consecutive parts.
//
// Constraint strength, strongest first: Min, Length, Percentage, Ratio. Percentages and
// ratios are of the whole area. When the area cannot satisfy everything, weaker constraints
// give way: [Min 15, Percentage 50] in 20 rows gives 15 / 5, in 40 rows 20 / 20.
//
// How a split is computed:
// 1. Every part asks for its size: Min n and Length n ask for n; Percentage p asks for
//    p % of the whole area and Ratio a/b for a/b of it, rounded to the nearest cell with
//    halves rounded up (so 40 % / 60 % of 25 cells is 10 / 15, 50 % of 25 is 13).
// 2. If the requests exceed the area, cells are taken away from the weakest kind first
//    (Ratio, then Percentage, then Length, then Min), within a kind from the last part
//    first, each part down to 0 before the next one gives way.
// 3. If cells are left over, the last Min part absorbs them all; without a Min part they go
//    to the last part of the weakest kind present.
// So the parts always cover the area exactly, in order, without gaps.
// [Min 1, Length 1] gives rest / 1; [Min 0, Length n] gives rest / n, or 0 / whole area
// when n exceeds it.

#include <cstdint>
#include <span>
#include <vector>

#include "tui/rect.hpp"

namespace lanewatch::tui {

enum class Direction : std::uint8_t { Vertical, Horizontal };

struct Constraint {
    enum class Kind : std::uint8_t { Min, Length, Percentage, Ratio };
    Kind kind;
    std::uint32_t a;      // cells for Min and Length, percent for Percentage, numerator for Ratio
    std::uint32_t b = 1;  // denominator for Ratio

    static constexpr Constraint min(std::uint32_t n) { return {Kind::Min, n}; }
    static constexpr Constraint length(std::uint32_t n) { return {Kind::Length, n}; }
    static constexpr Constraint percentage(std::uint32_t p) { return {Kind::Percentage, p}; }
    static constexpr Constraint ratio(std::uint32_t n, std::uint32_t d) { return {Kind::Ratio, n, d}; }
};

std::vector<Rect> split(Rect area, Direction direction, std::span<const Constraint> constraints);

}  // namespace lanewatch::tui
