#pragma once
// The plausibility filter of the OCR worker: whether a recognised value is published and
// whether its frame is kept for inspection. Comparisons are signed 64-bit.

#include <cstdint>
#include <optional>

#include "ocr_task/debug_dump.hpp"

namespace lanewatch {

// Highest CS the counter can show; anything above is a misreading.
inline constexpr std::int64_t max_cs_reading = 999;
// A rise of more than this many CS between two accepted readings is suspicious.
inline constexpr std::int64_t max_cs_step = 10;

struct ReadingVerdict {
    std::optional<DebugTag> tag;  // save the frame with this tag when a dump is open
    bool publish = false;
    friend bool operator==(const ReadingVerdict&, const ReadingVerdict&) = default;
};

// `previous` is the last accepted value of this match. Drops and jumps are still published:
// the tags only mark the frame.
ReadingVerdict classify_reading(std::optional<std::int64_t> value, std::optional<std::int64_t> previous);

}  // namespace lanewatch
