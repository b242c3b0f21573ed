#pragma once
// Top-right strips of real in-game screenshots, kept outside the repository (beside the checkout,
// in shared/fixtures/real-hud) and read here as the worker reads a screen: each strip is pasted
// into a black frame of its screenshot's size, from which the counter region is cropped.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/image.hpp"

namespace lanewatch::ocr_eval {

struct RealStrip {
    std::string file;            // the strip's file name, as labels.tsv names it
    std::uint32_t width = 0;     // of the whole screenshot
    std::uint32_t height = 0;
    std::uint32_t cs = 0;        // the counter's value, read by eye
    RgbaImage strip;             // the screenshot's top-right corner
};

// The strips' folder: LANEWATCH_REAL_HUD when set, else the one beside the source tree; nothing
// when that folder holds no labels.tsv (as on a user's machine).
std::optional<std::filesystem::path> real_hud_folder();

// Every strip labels.tsv names, in its order.
std::expected<std::vector<RealStrip>, std::string> load_real_strips(const std::filesystem::path& folder);

// A black frame of the screenshot's size with the strip at its top-right corner.
RgbaImage frame_of(const RealStrip& strip);

}  // namespace lanewatch::ocr_eval
