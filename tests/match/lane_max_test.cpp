/*
 * Checks the highest CS a lane can have given by a certain time, against totals worked out by
 * hand, and the curve drawn from the same count. The tables take the time of the first wave as an
 * input, and the last test shows where that time comes from: a MinionsSpawning event, or 65 s
 * without one. Times that are not usable numbers are part of the contract and must still give
 * bounded results.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "match/lane_max.hpp"

namespace lanewatch {
namespace {

struct MaxCase {
    double game_time_s;
    double first_wave_s;
    std::int64_t expected;
    const char* counted;  // the waves that have reached the lane, counted by hand
};

// Waves spawn 30 s apart and need 30 s to arrive, so the count is the whole part of (time - first
// wave) / 30. At 600 s that is 535 / 30, or 17 waves: 17 * 6 = 102, plus 5 cannons, gives 107.
TEST(LaneMax, CountsTheWavesThatReachedTheLane) {
    const MaxCase cases[] = {
        {0.0, 65.0, 0, "nothing yet"},
        {94.9, 65.0, 0, "wave 1 (1:05) still walking"},
        {95.0, 65.0, 6, "wave 1 exactly 30 s after its spawn"},
        {125.0, 65.0, 12, "waves 1-2"},
        {154.0, 65.0, 12, "wave 3 still walking"},
        {155.0, 65.0, 19, "waves 1-3, wave 3's cannon"},
        {600.0, 65.0, 107, "10:00: waves 1-17 (17 x 6), cannons on 3, 6, 9, 12, 15"},
        {900.0, 65.0, 171, "15:00: waves 1-27 (27 x 6), cannons on 3, 6, ..., 27"},
        {935.0, 65.0, 183, "waves 1-29; wave 29 (15:05) is the first of every 2nd: none"},
        {965.0, 65.0, 190, "waves 1-30; wave 30 the second from 15:05: a cannon"},
        {1200.0, 65.0, 235, "20:00: waves 1-37; 9 cannons, then 30, 32, 34, 36"},
        {1535.0, 65.0, 314, "waves 1-49: 9 + 10 (30, 32, ..., 48) + wave 49 (25:05)"},
        {1565.0, 65.0, 321, "waves 1-50: every wave from 25:05 has one"},
        {1800.0, 65.0, 370, "30:00: waves 1-57: 9 + 10 + 9"},
        {99.9, 70.0, 0, "a first wave at 1:10 reaches the lane at 1:40"},
        {100.0, 70.0, 6, "at 1:40"},
        {600.0, 70.0, 107, "10:00 with waves from 1:10: still 17 waves"},
        {935.3, 65.3, 183, "a first wave a little late keeps the schedule's waves"},
        {std::numeric_limits<double>::quiet_NaN(), 65.0, 0, "no time"},
        {-40.0, 65.0, 0, "negative time"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lane_max_cs(c.game_time_s, c.first_wave_s), c.expected) << c.game_time_s << " s: " << c.counted;
    }
}

TEST(LaneMax, GrowsWithTimeAndStaysBoundedForAbsurdTimes) {
    std::int64_t previous = 0;
    for (double t = 0; t <= 3600; t += 5) {
        const auto now = lane_max_cs(t);
        EXPECT_GE(now, previous) << t;
        previous = now;
    }
    // Converting a double that is too large for the integer type is undefined in C++, so such
    // times have to be limited before the waves are counted.
    EXPECT_GT(lane_max_cs(std::numeric_limits<double>::infinity()), 0);
    EXPECT_LT(lane_max_cs(1e300), 1'000'000);
}

TEST(LaneMax, CurveHasAPointEveryHalfMinute) {
    EXPECT_TRUE(lane_max_curve(29.0).empty());
    EXPECT_TRUE(lane_max_curve(std::numeric_limits<double>::quiet_NaN()).empty());
    // Points lie at whole half minutes, not at the time asked for. 125 s holds four of them, and
    // the last, at 120 s, counts one wave (6) although a second has arrived by 125 s.
    EXPECT_EQ(lane_max_curve(125.0),
              (std::vector<LaneMaxPoint>{{0.5, 0}, {1.0, 0}, {1.5, 0}, {2.0, 6}}));
    const auto ten = lane_max_curve(600.0);
    ASSERT_EQ(ten.size(), 20U);
    EXPECT_EQ(ten.back(), (LaneMaxPoint{10.0, 107}));
    // 24 * 120 half minutes are 24 hours, the most the curve may cover; without a limit this time
    // would ask for an endless number of points.
    EXPECT_LE(lane_max_curve(1e300).size(), 24U * 120U);
}

TEST(LaneMax, FirstWaveFromTheMinionsSpawningEvent) {
    LiveState live;
    EXPECT_EQ(first_wave_time(live), 65.0);
    live.events = {events::GameStart{0.02}, events::Other{64.8, "MinionsSpawning"}};
    EXPECT_EQ(first_wave_time(live), 64.8);
    // The event name is compared with its case, so this spelling is ignored and the default of 65
    // s applies.
    live.events = {events::Other{64.8, "minionsspawning"}};
    EXPECT_EQ(first_wave_time(live), 65.0);
}

}  // namespace
}  // namespace lanewatch
