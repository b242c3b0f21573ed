#pragma once
// Digit recognition with Tesseract from the embedded English language data.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "ocr/image.hpp"

namespace lanewatch {

class DigitEngine {
public:
    DigitEngine(DigitEngine&&) noexcept;
    DigitEngine& operator=(DigitEngine&&) noexcept;
    ~DigitEngine();

    struct Impl;
    explicit DigitEngine(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Writes the language data to <temp>/lanewatch_tessdata/eng.traineddata when missing and
// starts the engine; nothing on any failure.
std::optional<DigitEngine> init_digit_engine();

// One full recognition of a region image: stage 1 (mode "7"), stage 2 (mode "13") only when
// stage 1 kept nothing; readings must have as many digits as the glyph group has runs.
std::optional<std::int64_t> read_cs(DigitEngine& engine, const GrayImage& region);

// One attempt at one binarisation level and page-segmentation mode ("7" or "13").
std::optional<std::int64_t> recognize_pass(DigitEngine& engine, const GrayImage& digits, std::uint8_t level,
                                           std::string_view mode);

// The most frequent value; among equally frequent ones the first. Nothing for an empty list.
std::optional<std::int64_t> vote_candidates(std::span<const std::int64_t> values);

}  // namespace lanewatch
