/*
 * Ends the process after a crash: both the terminate handler and `fatal_error` run the restore
 * actions first, so the report is not written to the screen being left.
 */
#include "platform/crash_hooks.hpp"

#include <exception>
#include <string>

#include "support/crash.hpp"

namespace lanewatch::platform {

namespace {

void on_terminate() noexcept {
    run_restore_actions();
    std::string what = "terminate called without an active exception";
    // Null when terminate was called with no exception in flight, such as by destroying a joinable
    // std::thread.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is how the exception's type and text are reached.
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "an exception of unknown type";
        }
    }
    write_stderr("lanewatch crashed: ");
    write_stderr(what);
    write_stderr("\n");
    end_after_crash_report();
}

}  // namespace

Result<void> install_crash_hooks() {
    std::set_terminate(&on_terminate);
    return install_os_crash_hooks();
}

[[noreturn]] void fatal_error(std::string_view message) noexcept {
    run_restore_actions();
    write_stderr("lanewatch crashed: ");
    write_stderr(message);
    write_stderr("\n");
    end_after_crash_report();
}

}  // namespace lanewatch::platform
