// The Windows crash hooks: whatever ends the program, the registered restore actions run first,
// then the report, and the exit status still says what happened.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "crash_hooks_test.hpp"
#include "support/crash.hpp"

namespace lanewatch::platform {

// WriteFile goes straight to the handle, with no stdio buffer that could be lost when the process
// ends. The 18 bytes are the 17 characters and the newline.
void write_marker() noexcept {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "terminal restored\n", 18, &written, nullptr);
}

namespace {

// The exit status is the exception code itself. 0xC0000005 does not fit a positive int, so the
// cast makes it -1073741819, the form in which the test library compares it.
TEST_F(CrashHooks, AnAccessViolationIsReportedWithItsCodeAfterRestoring) {
    EXPECT_EXIT(
        {
            install_with_marker();
            volatile std::uintptr_t nowhere = 0;
            *reinterpret_cast<volatile int*>(nowhere) = 1;
        },
        ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)),
        "terminal restored\nlanewatch crashed: unhandled exception 0xC0000005 \\(access violation\\)");
}

// All three endings exit with 3, so only the report text tells them apart: the signal's name for a
// bare abort, the message for the other two.
TEST_F(CrashHooks, AbortAnUncaughtExceptionAndAFatalErrorRestoreThenReport) {
    EXPECT_EXIT(
        {
            install_with_marker();
            std::abort();
        },
        ::testing::ExitedWithCode(3), "terminal restored\nlanewatch crashed: fatal signal SIGABRT \\(aborted\\)");
    // The exception leaves the thread's function, which calls std::terminate, so join() never
    // returns.
    EXPECT_EXIT(
        {
            install_with_marker();
            std::thread([] { throw std::runtime_error("boom at the table"); }).join();
        },
        ::testing::ExitedWithCode(3), "terminal restored\nlanewatch crashed: boom at the table\n");
    EXPECT_EXIT(
        {
            install_with_marker();
            fatal_error("failed to initialize terminal");
        },
        ::testing::ExitedWithCode(3), "terminal restored\nlanewatch crashed: failed to initialize terminal\n");
}

// As with the access violation, the status is the exception code, here 0xC00000FD.
TEST_F(CrashHooks, AStackOverflowOnAThreadOfOursIsReportedAfterRestoring) {
    EXPECT_EXIT(
        {
            install_with_marker();
            overflow_a_thread_of_ours();
        },
        ::testing::ExitedWithCode(static_cast<int>(EXCEPTION_STACK_OVERFLOW)),
        "terminal restored\nlanewatch crashed: unhandled exception 0xC00000FD \\(stack overflow\\)");
}

}  // namespace
}  // namespace lanewatch::platform
