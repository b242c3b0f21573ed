#pragma once
// Worker sleeps that end early when stop is requested, so shutdown never waits out a delay.

#include <chrono>
#include <stop_token>

namespace lanewatch {

// Sleeps for `duration` or until `stop` is requested. Returns false when stopped.
bool sleep_for(std::stop_token stop, std::chrono::steady_clock::duration duration);

}  // namespace lanewatch
