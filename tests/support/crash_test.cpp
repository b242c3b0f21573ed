/*
 * Checks a registry of restore callbacks that hands out handles and runs each registered callback
 * once. The callbacks all raise one counter, so its value tells how many ran.
 */
#include "support/crash.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lanewatch {
namespace {

int g_runs = 0;
void count_run() noexcept { ++g_runs; }

TEST(RestoreActions, RunOnceHonourUnregisterAndHaveAFixedCapacity) {
    g_runs = 0;
    const int a = register_restore_action(&count_run);
    const int b = register_restore_action(&count_run);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    unregister_restore_action(b);
    run_restore_actions();
    run_restore_actions();
    EXPECT_EQ(g_runs, 1);

    std::vector<int> handles;
    // Registers until a negative handle signals that the table is full. These must be unregistered
    // again, or the run below would raise the count.
    for (int h; (h = register_restore_action(&count_run)) >= 0;) handles.push_back(h);
    EXPECT_EQ(handles.size(), 8u);
    EXPECT_EQ(register_restore_action(nullptr), -1);
    for (int h : handles) unregister_restore_action(h);
    run_restore_actions();
    EXPECT_EQ(g_runs, 1);
}

}  // namespace
}  // namespace lanewatch
