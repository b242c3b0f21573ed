#pragma once
// Process-wide crash reporting: a std::terminate handler and the operating system's fault
// hooks, which first run the registered restore actions (support/crash.hpp), then write a
// crash report to standard error and end the process. Everything that runs at a crash
// neither allocates nor locks.
//
// The reports, on standard error:
//   "lanewatch crashed: " + the uncaught exception's what()   (std::terminate; then abort)
//   "lanewatch crashed: fatal signal SIGSEGV (invalid memory access) [11]"      (POSIX)
//   "lanewatch crashed: unhandled exception 0xC0000005 (access violation)"    (Windows)
//
// POSIX: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT are reported and raised again with their
// default action, so the exit status still names the signal; SIGTERM, SIGHUP, SIGINT and
// SIGQUIT restore the console and then end the process as their default action would (a
// signal the parent ignores stays ignored). The handlers run on an alternate stack, so a
// stack overflow is reported too.
// Windows: unhandled structured exceptions (access violation, stack overflow, ...) are reported
// with their code, which then becomes the exit status; abort() is reported as SIGABRT; closing
// the console window, logging off, shutting down and Ctrl+Break restore the console first.
// A stack overflow is reported from the room the thread keeps for it.
//
// Both need that room per thread: install_crash_hooks gives it to the calling thread, every
// other thread gets it from prepare_thread_for_crash_reports (platform/thread.hpp's
// start_thread calls it first thing).

#include <string_view>

#include "support/error.hpp"

namespace lanewatch::platform {

// Installs the hooks; called once, first thing in main.
Result<void> install_crash_hooks();

// Gives the calling thread the stack room a report after a stack overflow needs (POSIX: an
// alternate signal stack of its own, unless it has one, released when the thread ends;
// Windows: the thread's stack guarantee). Best effort: without it a crash still ends the
// process, only perhaps without a report.
void prepare_thread_for_crash_reports() noexcept;

// Ends the program on an unrecoverable error: runs the restore actions, writes
// "lanewatch crashed: " + message to standard error and aborts.
[[noreturn]] void fatal_error(std::string_view message) noexcept;

// Writes all of `text` to standard error, unbuffered; safe inside a signal handler.
void write_stderr(std::string_view text) noexcept;

// The operating system's part, for the portable one: installs its hooks, and ends the process
// after a report was written with the status an abort gives, without a second report from the
// abort hook.
Result<void> install_os_crash_hooks();
[[noreturn]] void end_after_crash_report() noexcept;

}  // namespace lanewatch::platform
