/*
 * Runs recognition for a region once at every level in both modes and keeps the readings, so that
 * a voting schedule can later be run on them without the engine. record_passes fills the record,
 * replay serves it as a callable, and describe prints it.
 */
#include "pass_record.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace lanewatch::ocr_eval {

PassRecord record_passes(DigitEngine& engine, const GrayImage& region) {
    PassRecord record;
    const std::optional<DigitGroup> group = isolate_digits(region);
    if (!group) return record;
    record.glyphs = group->glyphs;
    std::vector<GrayImage> seen;
    for (std::size_t i = 0; i < kLevels.size(); ++i) {
        GrayImage pass = prepare_pass_pixels(group->image, kLevels[i]);
        record.line[i] = recognize_pass_image(engine, pass, "7");
        record.raw[i] = recognize_pass_image(engine, pass, "13");
        // Compared only after both recognitions, because the image may be moved away here.
        if (std::find(seen.begin(), seen.end(), pass) == seen.end()) seen.push_back(std::move(pass));
    }
    record.distinct = static_cast<std::uint32_t>(seen.size());
    return record;
}

// The callable holds the record by reference, so the record must outlive it. The flag is only ever
// set, so the caller must clear it first.
PassAttempt replay(const PassRecord& record, bool* second_stage) {
    return [&record, second_stage](std::uint8_t level, std::string_view mode) -> std::optional<std::int64_t> {
        if (second_stage != nullptr && mode == "13") *second_stage = true;
        for (std::size_t i = 0; i < kLevels.size(); ++i)
            if (kLevels[i] == level) return mode == "7" ? record.line[i] : record.raw[i];
        return std::nullopt;
    };
}

std::string describe(const PassRecord& record) {
    const auto stage = [](const std::array<std::optional<std::int64_t>, 3>& readings) {
        std::string text;
        for (const auto& r : readings) text += (text.empty() ? "" : ",") + (r ? std::to_string(*r) : "-");
        return text;
    };
    return fmt::format("7:{} 13:{}", stage(record.line), stage(record.raw));
}

}  // namespace lanewatch::ocr_eval
