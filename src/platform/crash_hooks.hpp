#pragma once
// The operating system's side of the crash reporting in support/crash.hpp: which faults and
// requests to end the process are caught, how the report reaches standard error, and how the
// process ends afterwards. Everything here may run inside a signal handler or an unhandled-
// exception filter, so it neither allocates nor locks.
//
// POSIX: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT are reported and raised again with their
// default action; SIGTERM, SIGHUP, SIGINT and SIGQUIT restore the console and then end the
// process as their default action would (a signal the parent ignores stays ignored).
// Windows: unhandled structured exceptions (access violation, stack overflow, ...) are reported
// with their code, which then becomes the exit status; abort() is reported as SIGABRT; closing
// the console window, logging off, shutting down and Ctrl+Break restore the console first.

#include <string_view>

#include "support/error.hpp"

namespace lanewatch::platform {

// Installs the hooks above; called once by install_crash_hooks.
Result<void> install_os_crash_hooks();

// Ends the process after a report was written, with the status an abort gives, without a
// second report from the abort hook.
[[noreturn]] void end_after_crash_report() noexcept;

// Writes all of `text` to standard error, unbuffered; safe inside a signal handler.
void write_stderr(std::string_view text) noexcept;

}  // namespace lanewatch::platform
