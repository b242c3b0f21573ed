#pragma once
// Process-wide crash reporting: a std::terminate handler and handlers for fatal signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that first run the registered restore actions
// (the terminal registers one so a crash never leaves the console raw or on the alternate
// screen), then write a crash report to standard error and end the process.

#include <cstddef>

#include "support/error.hpp"

namespace lanewatch {

// Installs the hooks; called once, first thing in main.
Result<void> install_crash_hooks();

// A restore action must be async-signal-safe (write(2), tcsetattr, no allocation).
using RestoreAction = void (*)() noexcept;

// Registers an action to run before a crash report; returns a handle for unregistering.
// At most a handful of actions exist; registration beyond the fixed capacity fails (-1).
int register_restore_action(RestoreAction action) noexcept;
void unregister_restore_action(int handle) noexcept;

// Runs every registered action once (also used on the normal exit path by their owners).
void run_restore_actions() noexcept;

}  // namespace lanewatch
