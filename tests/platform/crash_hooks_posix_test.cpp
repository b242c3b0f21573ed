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

// `sig` raised with the hooks installed still ends the process by `sig`, and stderr matches `output`.
void expect_raised_signal_to_end_with(int sig, const char* output) {
    EXPECT_EXIT(
        {
            install_with_marker();
            std::raise(sig);
        },
        ::testing::KilledBySignal(sig), output)
        << sig;
}

TEST_F(CrashHooks, FatalSignalRunsRestoreActionsBeforeTheReportAndKeepsTheSignal) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        expect_raised_signal_to_end_with(sig, "terminal restored\nlanewatch crashed: fatal signal SIG");
    }
}

TEST_F(CrashHooks, TerminationSignalsRestoreWithoutACrashReport) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) expect_raised_signal_to_end_with(sig, "^terminal restored\n$");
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
