// The Windows crash hooks: whatever ends the program, the registered restore actions run first,
// then the report, and the exit status still says what happened.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/crash_hooks.hpp"
#include "platform/thread.hpp"
#include "support/crash.hpp"

namespace lanewatch::platform {
namespace {

void write_marker() noexcept {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "terminal restored\n", 18, &written, nullptr);
}

void install() {
    if (!install_crash_hooks()) std::_Exit(97);
    register_restore_action(&write_marker);
}

class CrashHooks : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashHooks, AnAccessViolationIsReportedWithItsCodeAfterRestoring) {
    EXPECT_EXIT(
        {
            install();
            volatile std::uintptr_t nowhere = 0;
            *reinterpret_cast<volatile int*>(nowhere) = 1;
        },
        ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)),
        "terminal restored\nlanewatch crashed: unhandled exception 0xC0000005 \\(access violation\\)");
}

TEST_F(CrashHooks, AbortAnUncaughtExceptionAndAFatalErrorRestoreThenReport) {
    EXPECT_EXIT(
        {
            install();
            std::abort();
        },
        ::testing::ExitedWithCode(3), "terminal restored\nlanewatch crashed: fatal signal SIGABRT \\(aborted\\)");
    EXPECT_EXIT(
        {
            install();
            std::thread([] { throw std::runtime_error("boom at the table"); }).join();
        },
        ::testing::ExitedWithCode(3), "terminal restored\nlanewatch crashed: boom at the table\n");
    EXPECT_EXIT(
        {
            install();
            fatal_error("failed to initialize terminal");
        },
        ::testing::ExitedWithCode(3), "terminal restored\nlanewatch crashed: failed to initialize terminal\n");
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
            install();
            start_thread([](std::stop_token) {
                volatile char top = 0;
                (void)overflow(&top, g_depth);
            }).join();
        },
        ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_STACK_OVERFLOW)),
        "terminal restored\nlanewatch crashed: unhandled exception 0xC00000FD \\(stack overflow\\)");
}

}  // namespace
}  // namespace lanewatch::platform
