#pragma once
// Self-update from the release server.

#include <expected>
#include <optional>
#include <string>

namespace lanewatch {

inline constexpr const char* CURRENT_VERSION = "1.3.3";

// The --update run. On success it has already written its outcome to standard output; on
// failure it returns the message the entry writes to standard error.
std::expected<void, std::string> install_latest_release();

// The silent start-up check: the version of a newer release, or nothing.
std::optional<std::string> check_latest_release();

}  // namespace lanewatch
