/*
 * Divides a rectangle along one direction into one part per constraint, in the same order. split
 * first collects what each constraint asks for, then shrinks or grows the sizes until they add up
 * to the available length, and finally lays the parts end to end.
 */
#include "tui/layout.hpp"

#include <algorithm>
#include <array>

namespace lanewatch::tui {

namespace {

std::uint64_t requested(const Constraint& c, std::uint64_t total) {
    switch (c.kind) {
        case Constraint::Kind::Min:
        case Constraint::Kind::Length:
            return c.a;
        case Constraint::Kind::Percentage:
            // Adding half the divisor rounds to nearest: 50 percent of 25 is 1300 / 100 = 13. Two
            // such parts ask for 26, and the shrinking in split makes the last one 12.
            return (total * c.a + 50) / 100;
        case Constraint::Kind::Ratio:
            if (c.b == 0) {
                return 0;
            }
            return (total * c.a + c.b / 2) / c.b;
    }
    return 0;
}

// Weakest first.
constexpr std::array<Constraint::Kind, 4> kGiveWayOrder{Constraint::Kind::Ratio, Constraint::Kind::Percentage,
                                                         Constraint::Kind::Length, Constraint::Kind::Min};

}  // namespace

std::vector<Rect> split(Rect area, Direction direction, std::span<const Constraint> constraints) {
    const std::uint64_t total = direction == Direction::Vertical ? area.height : area.width;
    std::vector<std::uint64_t> sizes(constraints.size());
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        sizes[i] = std::min(requested(constraints[i], total), total);
        sum += sizes[i];
    }

    if (sum > total) {
        std::uint64_t excess = sum - total;
        for (Constraint::Kind kind : kGiveWayOrder) {
            // Within a kind the last part shrinks first, down to 0 if needed. In a length of 20,
            // Min 10, Length 8 and Percentage 50 ask for 28, and the percentage part drops from 10
            // to 2.
            for (std::size_t i = constraints.size(); i-- > 0 && excess > 0;) {
                if (constraints[i].kind == kind) {
                    const std::uint64_t cut = std::min(excess, sizes[i]);
                    sizes[i] -= cut;
                    excess -= cut;
                }
            }
        }
    } else if (sum < total && !constraints.empty()) {
        // constraints.size() stands for none found. The last Min takes all the spare length;
        // without a Min it goes to the last part of the weakest kind present.
        std::size_t taker = constraints.size();
        for (std::size_t i = constraints.size(); i-- > 0;) {
            if (constraints[i].kind == Constraint::Kind::Min) {
                taker = i;
                break;
            }
        }
        for (std::size_t k = 0; taker == constraints.size() && k < kGiveWayOrder.size(); ++k) {
            for (std::size_t i = constraints.size(); i-- > 0;) {
                if (constraints[i].kind == kGiveWayOrder[k]) {
                    taker = i;
                    break;
                }
            }
        }
        sizes[taker] += total - sum;
    }

    std::vector<Rect> parts;
    parts.reserve(constraints.size());
    std::uint32_t offset = direction == Direction::Vertical ? area.y : area.x;
    // No size exceeds total by now, so the 16-bit casts keep its value. Parts of size 0 are still
    // pushed, which keeps indexes in step with constraints.
    for (std::uint64_t size : sizes) {
        const auto start = static_cast<std::uint16_t>(offset);
        const auto len = static_cast<std::uint16_t>(size);
        if (direction == Direction::Vertical) {
            parts.push_back(Rect{area.x, start, area.width, len});
        } else {
            parts.push_back(Rect{start, area.y, len, area.height});
        }
        offset += len;
    }
    return parts;
}

}  // namespace lanewatch::tui
