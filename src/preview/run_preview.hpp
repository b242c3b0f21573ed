#pragma once
// The preview mode: shows the events of a saved snapshot until "q" or Esc.

#include <filesystem>

#include "support/error.hpp"
#include "views/palette.hpp"

namespace lanewatch {

Result<void> run_preview(const std::filesystem::path& path, const ScreenColours& colours);

}  // namespace lanewatch
