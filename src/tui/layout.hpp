#pragma once
// Constraint layouts: an area is split along one direction into consecutive parts.
//
// Constraint strength, strongest first: Min, Length, Percentage, Ratio. Percentages and
// ratios are of the whole area. When the area cannot satisfy everything, weaker constraints
// give way: [Min 15, Percentage 50] in 20 rows gives 15 / 5, in 40 rows 20 / 20.
// Rounding: every part's size is computed from the whole area and rounded to the nearest
// cell (halves up); leftover or missing cells are then taken from or given to the weakest
// parts, last part first, so the parts always cover the area exactly.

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
