#pragma once
// The configuration file: config.toml in the "lanewatch" folder of the user's roaming
// application-data folder. Every key is optional.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch {

struct FileConfig {
    std::optional<std::string> url;
    std::optional<std::string> region;
    std::optional<std::uint64_t> poll_interval;
    std::optional<bool> update_check;
    std::optional<bool> history;
    std::optional<bool> match_panel;
};

// The file's location, or nothing when the roaming folder cannot be determined.
std::optional<std::filesystem::path> config_file_path();

// TOML text to FileConfig. Any syntax error or wrong type (including a negative
// poll_interval) makes the whole file count as absent: every key unset. Unknown keys are ignored.
FileConfig parse_file_config(std::string_view text);

// Reads the file: no file (or unreadable metadata) gives an empty FileConfig; a file that
// cannot be read as UTF-8 text is an error whose message is the read error's text.
Result<FileConfig> read_file_config(const std::filesystem::path& path);

}  // namespace lanewatch
