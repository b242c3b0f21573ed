#include "ocr_task/classify.hpp"

namespace lanewatch {

ReadingVerdict classify_reading(std::optional<std::int64_t> value, std::optional<std::int64_t> previous) {
    if (!value || *value < 0 || *value > max_cs_reading) return {DebugTag::Fail, false};
    if (!previous) return {std::nullopt, true};
    if (*value < *previous) return {DebugTag::Regress, true};
    // previous is an accepted value (0..999), so the sum cannot overflow.
    if (*value > *previous + max_cs_step) return {DebugTag::Jump, true};
    return {std::nullopt, true};
}

}  // namespace lanewatch
