#include "support/crash.hpp"

#include <array>
#include <atomic>
#include <exception>
#include <string>

#include "platform/crash_hooks.hpp"

namespace lanewatch {

namespace {

constexpr std::size_t kMaxActions = 8;
std::array<std::atomic<RestoreAction>, kMaxActions> g_actions{};

void on_terminate() noexcept {
    run_restore_actions();
    std::string what = "terminate called without an active exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "an exception of unknown type";
        }
    }
    platform::write_stderr("lanewatch crashed: ");
    platform::write_stderr(what);
    platform::write_stderr("\n");
    platform::end_after_crash_report();
}

}  // namespace

Result<void> install_crash_hooks() {
    std::set_terminate(&on_terminate);
    return platform::install_os_crash_hooks();
}

int register_restore_action(RestoreAction action) noexcept {
    if (action == nullptr) return -1;
    for (std::size_t i = 0; i < kMaxActions; ++i) {
        RestoreAction expected = nullptr;
        if (g_actions[i].compare_exchange_strong(expected, action)) return static_cast<int>(i);
    }
    return -1;
}

void unregister_restore_action(int handle) noexcept {
    if (handle < 0 || static_cast<std::size_t>(handle) >= kMaxActions) return;
    g_actions[static_cast<std::size_t>(handle)].store(nullptr);
}

void run_restore_actions() noexcept {
    // Each slot is emptied as it is taken, so an action runs once even when a crash arrives
    // while the normal exit path is running them.
    for (auto& slot : g_actions) {
        if (RestoreAction action = slot.exchange(nullptr)) action();
    }
}

[[noreturn]] void fatal_error(std::string_view message) noexcept {
    run_restore_actions();
    platform::write_stderr("lanewatch crashed: ");
    platform::write_stderr(message);
    platform::write_stderr("\n");
    platform::end_after_crash_report();
}

}  // namespace lanewatch
