#include <gtest/gtest.h>

#include "match/sides.hpp"

namespace lanewatch {
namespace {

// The two name rules side by side: the rows where the columns differ are why there are two.
TEST(Sides, ObjectNamesAndTheFeedsGuess) {
    struct Case {
        const char* name;
        Side object;  // side_of_object: the prefixes of real answers
        Side guess;   // guessed_side: the side's text anywhere in the name
    };
    const Case cases[] = {
        // Both agree.
        {"Minion_T100L1S03N0117", Side::Order, Side::Order},
        {"Minion_T200L0S01N0003", Side::Chaos, Side::Chaos},
        {"Turret_TOrder_L1_P3_1_0", Side::Order, Side::Order},
        {"Turret_TChaos_L0_P1_2_1", Side::Chaos, Side::Chaos},
        {"SRU_Dragon_Fire", Side::Unknown, Side::Unknown},
        {"", Side::Unknown, Side::Unknown},
        // Real answers' turret and inhibitor names: only the object rule reads them.
        {"Turret_T1_L_03_A", Side::Order, Side::Unknown},
        {"Turret_T2_C_05_A", Side::Chaos, Side::Unknown},
        {"Barracks_T1_L1", Side::Order, Side::Unknown},
        {"Barracks_T2_R1", Side::Chaos, Side::Unknown},
        {"Turret_T12_L_03_A", Side::Unknown, Side::Unknown},
        // The text anywhere: only the guess places it, ORDER's texts tried first.
        {"xXT100Xx", Side::Unknown, Side::Order},
        {"SRU_Baron_TChaos", Side::Unknown, Side::Chaos},
        {"Turret_TChaos_T100", Side::Chaos, Side::Order},
        {"Minion_T200_TOrder", Side::Chaos, Side::Order},
        // Case matters to both.
        {"minion_t100", Side::Unknown, Side::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(side_of_object(c.name), c.object);
        EXPECT_EQ(guessed_side(c.name), c.guess);
    }
}

TEST(Sides, TeamTextsAndNames) {
    EXPECT_EQ(side_of_team("ORDER"), Side::Order);
    EXPECT_EQ(side_of_team("CHAOS"), Side::Chaos);
    for (const char* team : {"", "order", "NEUTRAL", "ORDER "}) EXPECT_EQ(side_of_team(team), Side::Unknown) << team;
    for (const Side side : {Side::Order, Side::Chaos, Side::Unknown}) {
        EXPECT_EQ(side_of_team(side_name(side)), side);
        EXPECT_EQ(other_side(other_side(side)), side);
    }
    EXPECT_EQ(other_side(Side::Order), Side::Chaos);
}

}  // namespace
}  // namespace lanewatch
