#pragma once
// The screen's colour settings: whether to draw colour at all, and in which palette.

#include <string>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch {

// "auto", "always" or "never" in any case, as its lower-case word; anything else fails with
// "Unknown color choice: " and the text as given.
Result<std::string> normalize_color(std::string_view text);
std::string color_choices();

// "default", "colorblind" or "mono" in any case; anything else fails with "Unknown theme: ".
Result<std::string> normalize_theme(std::string_view text);
std::string theme_choices();

}  // namespace lanewatch
