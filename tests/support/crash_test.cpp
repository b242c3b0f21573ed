#include "support/crash.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lanewatch {
namespace {

void write_marker() noexcept { (void)!::write(2, "terminal restored\n", 18); }

int g_runs = 0;
void count_run() noexcept { ++g_runs; }

class CrashHooks : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashHooks, FatalSignalRunsRestoreActionsBeforeTheReportAndKeepsTheSignal) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        EXPECT_EXIT(
            {
                if (!install_crash_hooks()) std::_Exit(3);
                register_restore_action(&write_marker);
                std::raise(sig);
            },
            ::testing::KilledBySignal(sig), "terminal restored\nlanewatch crashed: fatal signal SIG")
            << sig;
    }
}

TEST_F(CrashHooks, TerminationSignalsRestoreWithoutACrashReport) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        EXPECT_EXIT(
            {
                if (!install_crash_hooks()) std::_Exit(3);
                register_restore_action(&write_marker);
                std::raise(sig);
            },
            ::testing::KilledBySignal(sig), "^terminal restored\n$")
            << sig;
    }
}

TEST_F(CrashHooks, UncaughtExceptionReportsItsMessageAfterRestoring) {
    EXPECT_EXIT(
        {
            if (!install_crash_hooks()) std::_Exit(3);
            register_restore_action(&write_marker);
            // A worker whose exception nobody catches.
            std::thread([] { throw std::runtime_error("boom at the table"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "terminal restored\nlanewatch crashed: boom at the table\n$");
}

TEST_F(CrashHooks, FatalErrorRestoresThenReports) {
    EXPECT_EXIT(
        {
            if (!install_crash_hooks()) std::_Exit(3);
            register_restore_action(&write_marker);
            fatal_error("failed to initialize terminal");
        },
        ::testing::KilledBySignal(SIGABRT), "terminal restored\nlanewatch crashed: failed to initialize terminal\n$");
}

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
    for (int h; (h = register_restore_action(&count_run)) >= 0;) handles.push_back(h);
    EXPECT_EQ(handles.size(), 8u);
    EXPECT_EQ(register_restore_action(nullptr), -1);
    for (int h : handles) unregister_restore_action(h);
    run_restore_actions();
    EXPECT_EQ(g_runs, 1);
}

}  // namespace
}  // namespace lanewatch
