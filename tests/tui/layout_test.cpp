/*
 * Checks how split divides an area among constraints, and the Rect arithmetic that drawing code
 * builds on. The sizes helper runs a vertical split and returns the heights, checking on the way
 * that the parts follow each other without gaps and fill the area. The case table therefore only
 * has to state the sizes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tui/layout.hpp"
#include "tui/rect.hpp"

using namespace lanewatch::tui;
using C = Constraint;

namespace {

std::vector<std::uint16_t> sizes(std::uint16_t total, std::vector<Constraint> cs) {
    const auto parts = split(Rect{0, 0, 1, total}, Direction::Vertical, cs);
    std::vector<std::uint16_t> out;
    // A 32-bit sum cannot wrap, so parts that add up to more than a 16-bit total would still be
    // noticed.
    std::uint32_t expected_y = 0;
    for (const Rect& r : parts) {
        EXPECT_EQ(r.y, expected_y) << "parts must be consecutive";
        expected_y += r.height;
        out.push_back(r.height);
    }
    // Without constraints there are no parts at all, so nothing covers the area.
    EXPECT_EQ(expected_y, cs.empty() ? 0u : total) << "parts must cover the area";
    return out;
}

}  // namespace

TEST(TuiLayout, ConstraintPriorities) {
    struct Case {
        std::uint16_t total;
        std::vector<Constraint> constraints;
        std::vector<std::uint16_t> expected;
    };
    // When the requests exceed the space, later parts shrink first, but a Min holds its size: 15 +
    // 10 in 20 rows gives 15 and 5. Spare space goes to the last Min if there is one, otherwise to
    // the last part, even a Length: 3 + 3 in 10 rows gives 3 and 7. The final case asks for 2 + 3
    // + 5 + 5 = 15 of 10 rows, so the last part ends up with 0.
    const std::vector<Case> cases = {
        {20, {C::min(15), C::percentage(50)}, {15, 5}},
        {40, {C::min(15), C::percentage(50)}, {20, 20}},
        {10, {C::min(15), C::percentage(50)}, {10, 0}},
        {24, {C::min(1), C::length(1)}, {23, 1}},
        {1, {C::min(1), C::length(1)}, {1, 0}},  // Min is the stronger rule
        {0, {C::min(1), C::length(1)}, {0, 0}},
        {30, {C::min(0), C::length(12)}, {18, 12}},
        {8, {C::min(0), C::length(12)}, {0, 8}},
        {40, {C::percentage(40), C::percentage(60)}, {16, 24}},
        {25, {C::percentage(40), C::percentage(60)}, {10, 15}},
        {25, {C::percentage(50), C::percentage(50)}, {13, 12}},  // halves round up, last gives way
        {11, {C::percentage(50), C::percentage(50)}, {6, 5}},
        {9, {C::ratio(1, 3), C::ratio(2, 3)}, {3, 6}},
        {10, {C::ratio(1, 3), C::ratio(1, 3), C::ratio(1, 3)}, {3, 3, 4}},  // leftover to the last
        {10, {C::length(3), C::ratio(1, 0)}, {3, 7}},  // a zero denominator asks for nothing
        {10, {C::length(3), C::length(3)}, {3, 7}},
        {4, {C::length(3), C::length(3)}, {3, 1}},
        {10, {C::min(2), C::min(2), C::length(2)}, {2, 6, 2}},  // the last Min grows
        {10, {C::percentage(250)}, {10}},
        {10, {C::length(2), C::min(3), C::percentage(50), C::ratio(1, 2)}, {2, 3, 5, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sizes(c.total, c.constraints), c.expected) << "total " << c.total;
    }
    EXPECT_TRUE(sizes(10, {}).empty());
}

TEST(TuiLayout, HorizontalSplitKeepsRowsAndOffset) {
    const std::vector<Constraint> cs{C::percentage(40), C::percentage(60)};
    const auto parts = split(Rect{5, 2, 40, 7}, Direction::Horizontal, cs);
    ASSERT_EQ(parts.size(), 2u);
    // 40% of 40 columns is 16, so the second part starts at x = 5 + 16 = 21; y and height pass
    // through unchanged.
    EXPECT_EQ(parts[0], (Rect{5, 2, 16, 7}));
    EXPECT_EQ(parts[1], (Rect{21, 2, 24, 7}));
}

TEST(TuiRect, IntersectionAndInner) {
    EXPECT_EQ((Rect{0, 0, 10, 10}.intersection(Rect{5, 5, 10, 10})), (Rect{5, 5, 5, 5}));
    // Right and bottom edges are exclusive: columns 0 to 4 and 5 to 9 touch but share no cell.
    EXPECT_TRUE((Rect{0, 0, 5, 5}.intersection(Rect{5, 0, 5, 5})).empty());
    EXPECT_EQ((Rect{2, 3, 10, 4}.inner()), (Rect{3, 4, 8, 2}));
    EXPECT_TRUE((Rect{2, 3, 2, 4}.inner()).empty());
    // Taking 2 from a width of 1 must stop at 0, because an unsigned 16-bit size would otherwise
    // wrap to 65535.
    EXPECT_TRUE((Rect{2, 3, 1, 1}.inner()).empty());
}
