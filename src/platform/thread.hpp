#pragma once
// Threads of this program: a std::jthread whose body first gets the stack room a crash
// report needs (platform/crash_hooks.hpp), so a stack overflow on any of our threads is
// reported and the console restored, as on the main thread.

#include <stop_token>
#include <thread>
#include <utility>

#include "platform/crash_hooks.hpp"

namespace lanewatch::platform {

// Starts `body(std::stop_token)` on a new thread; throws std::system_error as std::jthread does.
template <class F>
std::jthread start_thread(F&& body) {
    return std::jthread([body = std::forward<F>(body)](std::stop_token stop) mutable {
        prepare_thread_for_crash_reports();
        std::move(body)(std::move(stop));
    });
}

}  // namespace lanewatch::platform
