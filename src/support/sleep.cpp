#include "support/sleep.hpp"

#include <condition_variable>
#include <mutex>

namespace lanewatch {

bool sleep_for(std::stop_token stop, std::chrono::steady_clock::duration duration) {
    std::mutex lock;
    std::condition_variable_any cv;
    std::unique_lock guard(lock);
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // The predicate is only the stop request: spurious wake-ups loop until the deadline.
    cv.wait_until(guard, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace lanewatch
