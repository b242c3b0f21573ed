// The POSIX crash hooks: death tests that end the process with each fatal signal.
#include "crash_hooks_test.hpp"

#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>

#include "support/crash.hpp"

namespace lanewatch::platform {

void write_marker() noexcept { (void)!::write(2, "terminal restored\n", 18); }

namespace {

TEST_F(CrashHooks, FatalSignalRunsRestoreActionsBeforeTheReportAndKeepsTheSignal) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        EXPECT_EXIT(
            {
                install_with_marker();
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
                install_with_marker();
                std::raise(sig);
            },
            ::testing::KilledBySignal(sig), "^terminal restored\n$")
            << sig;
    }
}

TEST_F(CrashHooks, UncaughtExceptionReportsItsMessageAfterRestoring) {
    EXPECT_EXIT(
        {
            install_with_marker();
            // A worker whose exception nobody catches.
            std::thread([] { throw std::runtime_error("boom at the table"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "terminal restored\nlanewatch crashed: boom at the table\n$");
}

TEST_F(CrashHooks, FatalErrorRestoresThenReports) {
    EXPECT_EXIT(
        {
            install_with_marker();
            fatal_error("failed to initialize terminal");
        },
        ::testing::KilledBySignal(SIGABRT), "terminal restored\nlanewatch crashed: failed to initialize terminal\n$");
}

TEST_F(CrashHooks, AStackOverflowOnAThreadOfOursIsReportedAfterRestoring) {
    EXPECT_EXIT(
        {
            install_with_marker();
            overflow_a_thread_of_ours();
        },
        ::testing::KilledBySignal(SIGSEGV), "terminal restored\nlanewatch crashed: fatal signal SIGSEGV");
}

}  // namespace
}  // namespace lanewatch::platform
