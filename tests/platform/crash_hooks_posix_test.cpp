// The POSIX crash hooks: death tests that end the process with each fatal signal.
#include "platform/crash_hooks.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <stdexcept>
#include <thread>

#include "platform/thread.hpp"
#include "support/crash.hpp"

namespace lanewatch::platform {
namespace {

void write_marker() noexcept { (void)!::write(2, "terminal restored\n", 18); }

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

// Deep enough to overflow any thread's stack, and not optimised into a loop.
[[gnu::noinline]] std::size_t overflow(volatile char* caller, std::size_t depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == 0) return caller[0];
    return overflow(frame, depth - 1) + frame[0];
}
volatile std::size_t g_depth = std::size_t{1} << 40;

TEST_F(CrashHooks, AStackOverflowOnAThreadOfOursIsReportedAfterRestoring) {
    EXPECT_EXIT(
        {
            if (!install_crash_hooks()) std::_Exit(3);
            register_restore_action(&write_marker);
            start_thread([](std::stop_token) {
                volatile char top = 0;
                (void)overflow(&top, g_depth);
            }).join();
        },
        ::testing::KilledBySignal(SIGSEGV), "terminal restored\nlanewatch crashed: fatal signal SIGSEGV");
}

}  // namespace
}  // namespace lanewatch::platform
