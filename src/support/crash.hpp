#pragma once
// The restore actions a crash report runs first: the terminal registers one so that a crash
// never leaves the console raw or on the alternate screen. The hooks that catch the crash
// and write the report are the operating system's (platform/crash_hooks.hpp); this is the
// part both they and the owners of such state share.

#include <cstddef>

namespace lanewatch {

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

}  // namespace lanewatch
