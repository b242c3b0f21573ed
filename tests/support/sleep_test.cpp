#include "support/sleep.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace lanewatch {
namespace {

using namespace std::chrono_literals;

TEST(SleepFor, RunsItsCourseWithoutAStop) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(sleep_for({}, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
}

TEST(SleepFor, StopEndsItEarly) {
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    // Without the stop this would outlast any test time-out.
    EXPECT_FALSE(sleep_for(stop.get_token(), std::chrono::hours(1)));
    EXPECT_FALSE(sleep_for(stop.get_token(), std::chrono::hours(1)));  // already stopped: returns at once
}

}  // namespace
}  // namespace lanewatch
