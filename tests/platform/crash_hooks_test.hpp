#pragma once
// What the POSIX and the Windows crash-hook tests share: each death test installs the hooks
// with a restore action that writes a marker to stderr, so the expected output shows the
// restore ran before the report.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "platform/crash_hooks.hpp"
#include "platform/thread.hpp"
#include "support/crash.hpp"

namespace lanewatch::platform {

// Writes "terminal restored\n" to stderr with the OS's own raw write: a restore action runs
// inside the crash handler. Defined by each OS's test.
void write_marker() noexcept;

// Not 3: that is what an abort exits with on Windows.
inline constexpr int kHooksNotInstalled = 97;

inline void install_with_marker() {
    if (!install_crash_hooks()) std::_Exit(kHooksNotInstalled);
    register_restore_action(&write_marker);
}

class CrashHooks : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Deep enough to overflow any thread's stack, and not optimised into a loop.
[[gnu::noinline]] inline std::size_t overflow(volatile char* caller, std::size_t depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == 0) return caller[0];
    return overflow(frame, depth - 1) + frame[0];
}
inline volatile std::size_t g_overflow_depth = std::size_t{1} << 40;

// Overflows the stack of a thread started the way the program starts its own.
inline void overflow_a_thread_of_ours() {
    start_thread([](std::stop_token) {
        volatile char top = 0;
        (void)overflow(&top, g_overflow_depth);
    }).join();
}

}  // namespace lanewatch::platform
