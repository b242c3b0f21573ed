#pragma once
// Process-wide crash reporting: a std::terminate handler and the operating system's fault
// hooks (fatal signals on POSIX, unhandled structured exceptions on Windows; see
// platform/crash_hooks.hpp) that first run the registered restore actions (the terminal
// registers one so a crash never leaves the console raw or on the alternate screen), then
// write a crash report to standard error and end the process.

#include <cstddef>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch {

// The reports, on standard error:
//   "lanewatch crashed: " + the uncaught exception's what()   (std::terminate; then abort)
//   "lanewatch crashed: fatal signal SIGSEGV (invalid memory access) [11]"      (POSIX)
//   "lanewatch crashed: unhandled exception 0xC0000005 (access violation)"    (Windows)
// After a fatal signal the signal is raised again with its default action, so the exit
// status still names it; on Windows the exception code is the exit status. On POSIX the
// handlers run on an alternate stack for the thread that installed them, so a stack
// overflow there is reported too.

// Installs the hooks; called once, first thing in main.
Result<void> install_crash_hooks();

// A restore action must be async-signal-safe (write(2), tcsetattr, SetConsoleMode; no
// allocation, no locks).
using RestoreAction = void (*)() noexcept;

// Registers an action to run before a crash report; returns a handle for unregistering.
// At most a handful of actions exist; registration beyond the fixed capacity (8) fails (-1).
int register_restore_action(RestoreAction action) noexcept;
void unregister_restore_action(int handle) noexcept;

// Runs every registered action and unregisters it, so each runs at most once even when a
// crash arrives during the normal exit path (where owners also call this). Handles are
// void afterwards.
void run_restore_actions() noexcept;

// Ends the program on an unrecoverable error: runs the restore actions, writes
// "lanewatch crashed: " + message to standard error and aborts.
[[noreturn]] void fatal_error(std::string_view message) noexcept;

}  // namespace lanewatch
