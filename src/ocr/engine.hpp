#pragma once
// Digit recognition with Tesseract from the embedded English language data.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "ocr/pipeline.hpp"
#include "support/image.hpp"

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
// The same with the language data kept under `temp_base` instead of the system's temporary
// directory.
std::optional<DigitEngine> init_digit_engine(const std::filesystem::path& temp_base);

// The embedded "eng.traineddata", byte for byte.
std::span<const unsigned char> embedded_language_data();

// One full recognition of a region image: stage 1 (mode "7"), stage 2 (mode "13") unless stage 1
// was unanimous; readings must have as many digits as the glyph group has runs.
std::optional<std::int64_t> read_cs(DigitEngine& engine, const GrayImage& region);

// Recognition of one pass image (the pixels prepare_pass_pixels gives) in one mode.
using PassRecognizer = std::function<std::optional<std::int64_t>(const GrayImage& pass, std::string_view mode)>;

// The attempt schedule of read_cs over a glyph group without repeated work: each level's pass
// image is prepared once and serves both stages, and within a stage a level whose pass image is
// identical to an earlier level's takes that level's reading instead of being recognised again.
// Recognition is deterministic for one image and mode, so the result is the same.
std::optional<std::int64_t> read_digit_group(const DigitGroup& group, const PassRecognizer& recognize);

// The attempt schedule of read_cs over any single-attempt recogniser: levels 128, 100, 60 with
// mode "7", then with mode "13". A reading is kept only when it has `glyphs` decimal digits. The
// first stage's value stands alone when at least two of its passes read a number and every one of
// them read that value, kept; otherwise the second stage runs and the kept readings of all six
// passes vote.
using PassAttempt = std::function<std::optional<std::int64_t>(std::uint8_t level, std::string_view mode)>;
std::optional<std::int64_t> read_with_schedule(std::uint32_t glyphs, const PassAttempt& attempt);

// One attempt at one binarisation level and page-segmentation mode ("7" or "13").
std::optional<std::int64_t> recognize_pass(DigitEngine& engine, const GrayImage& digits, std::uint8_t level,
                                           std::string_view mode);
// The same for a pass image already prepared.
std::optional<std::int64_t> recognize_pass_image(DigitEngine& engine, const GrayImage& pass, std::string_view mode);

// The engine's text as a reading: Unicode white space trimmed at both ends, then an optional
// single sign and one or more ASCII digits, nothing else, within signed 64 bits.
std::optional<std::int64_t> parse_reading_text(std::string_view text);

// Decimal digits of a reading, sign not counted; 0 has one.
std::uint32_t decimal_digit_count(std::int64_t value);

// The value that occurs more often than any other and at least twice; nothing on a tie, for a
// lone value or for an empty list: disagreement is never turned into a confident number.
std::optional<std::int64_t> vote_candidates(std::span<const std::int64_t> values);

}  // namespace lanewatch
