#pragma once
// One accepted screen reading of the CS counter.

#include <chrono>
#include <cstdint>

namespace lanewatch {

struct OcrReading {
    std::chrono::steady_clock::time_point instant;  // when the reading was accepted
    std::uint64_t cs = 0;                            // 0 to 999
    friend bool operator==(const OcrReading&, const OcrReading&) = default;
};

}  // namespace lanewatch
