#pragma once
// Every pass of both stages for one counter region, so that votes can be compared on the same
// readings: the schedule replayed over a record gives what read_cs gives for that region.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ocr/engine.hpp"

namespace lanewatch::ocr_eval {

inline constexpr std::array<std::uint8_t, 3> kLevels{128, 100, 60};

struct PassRecord {
    std::uint32_t glyphs = 0;  // 0: no glyph group, so no pass was run
    std::array<std::optional<std::int64_t>, 3> line;  // mode "7", by level as in kLevels
    std::array<std::optional<std::int64_t>, 3> raw;   // mode "13"
    std::uint32_t distinct = 0;  // distinct pass images: what a stage costs in recognitions
};

// Recognises the region's glyph group at every level in both modes.
PassRecord record_passes(DigitEngine& engine, const GrayImage& region);

// The record as the schedule's attempts; `second_stage`, when given, is set once the schedule asks
// for a pass of stage 2.
PassAttempt replay(const PassRecord& record, bool* second_stage = nullptr);

// "7:19,10,- 13:10,10,10" (a dash for no reading).
std::string describe(const PassRecord& record);

}  // namespace lanewatch::ocr_eval
