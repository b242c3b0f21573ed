#include "views/clock.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace lanewatch {

std::int64_t whole_seconds(double seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (seconds >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (seconds <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(seconds);
}

std::string clock_text(std::int64_t seconds) {
    const bool negative = seconds < 0;
    // Unsigned negation keeps INT64_MIN's magnitude intact.
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    return fmt::format("{}{}:{:02}", negative ? "-" : "", magnitude / 60, magnitude % 60);
}

}  // namespace lanewatch
