#pragma once
// Reading a Live Client Data API answer (already parsed) into a LiveState.

#include <optional>

#include <nlohmann/json.hpp>

#include "live_client/model.hpp"

namespace lanewatch {

// All-or-nothing: one value of the wrong type anywhere, a missing required key, or an active
// player without any name gives nothing.
std::optional<LiveState> convert_live(const nlohmann::json& document);

}  // namespace lanewatch
