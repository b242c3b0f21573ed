#pragma once
// Saving the latest Live Client answer as a JSON file in the working directory.

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/error.hpp"

namespace lanewatch {

// Pretty-printed with two-space indentation, members sorted by name, integers kept as
// integers, other numbers in their shortest round-trip form, no trailing line break.
// Fails on strings that are not valid UTF-8.
Result<std::string> serialize_snapshot(const nlohmann::json& body);

// "live-client-data-" + local time as %Y-%m-%d_%H-%M-%S + ".json".
std::string snapshot_file_name(std::chrono::system_clock::time_point when);

// Writes the snapshot into `dir` under the name for `when`, replacing a file of that name.
// The file is replaced all at once and durably (platform/atomic_file.hpp): a failed write, a
// crash or a second instance saving at the same moment never leaves a partial snapshot.
// Returns the status-bar text for the outcome.
std::string save_snapshot_in(const nlohmann::json& body, const std::filesystem::path& dir,
                             std::chrono::system_clock::time_point when);

// save_snapshot_in for the working directory and the current time.
std::string save_snapshot(const nlohmann::json& body);

}  // namespace lanewatch
