#include "support/crash.hpp"

#include <array>
#include <atomic>

namespace lanewatch {

namespace {

constexpr std::size_t kMaxActions = 8;
std::array<std::atomic<RestoreAction>, kMaxActions> g_actions{};

}  // namespace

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

}  // namespace lanewatch
