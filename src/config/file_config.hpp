#pragma once
// The configuration file: config.toml in the "lanewatch" folder of the user's roaming
// application-data folder. Every key is optional.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// The file's keys: a new setting of the file is one row here. The member's type is the key's
// TOML type: text a string, a count a non-negative integer, a switch a boolean.
struct FileKey {
    std::string_view name;
    std::variant<std::optional<std::string> FileConfig::*, std::optional<std::uint64_t> FileConfig::*,
                 std::optional<bool> FileConfig::*>
        field;
};

inline const FileKey FILE_KEYS[] = {
    {"url", &FileConfig::url},
    {"region", &FileConfig::region},
    {"poll_interval", &FileConfig::poll_interval},
    {"update_check", &FileConfig::update_check},
    {"history", &FileConfig::history},
    {"match_panel", &FileConfig::match_panel},
};

// A key the program does not know, with the known key it most likely meant.
struct UnknownKey {
    std::string name;
    std::uint32_t line = 0;
    std::optional<std::string_view> suggestion;
};

// Everything the parse found out about a file's text.
struct FileDiagnosis {
    FileConfig config;  // what the program uses: every key unset when `problems` is not empty
    // Why the whole file is ignored: the syntax error ("line 2, column 10: ...") or each key
    // of the wrong type ("poll_interval (line 3): expected a non-negative integer, got a string").
    std::vector<std::string> problems;
    std::vector<UnknownKey> unknown_keys;
};

FileDiagnosis diagnose_file_config(std::string_view text);

// The known key nearest to `name` by edit distance (a swap of neighbours counts one), when
// it is near enough to be a typo of it.
std::optional<std::string_view> closest_file_key(std::string_view name);

// The file's location, or nothing when the roaming folder cannot be determined.
std::optional<std::filesystem::path> config_file_path();

// TOML text to FileConfig. Any syntax error or wrong type (including a negative
// poll_interval) makes the whole file count as absent: every key unset. Unknown keys are ignored.
FileConfig parse_file_config(std::string_view text);

// The file's text, read as read_file_config does: nothing when there is no file (or its
// metadata cannot be read), an error when it cannot be read as UTF-8 text.
Result<std::optional<std::string>> read_file_config_text(const std::filesystem::path& path);

// Reads the file: no file (or unreadable metadata) gives an empty FileConfig; a file that
// cannot be read as UTF-8 text is an error whose message is the read error's text.
Result<FileConfig> read_file_config(const std::filesystem::path& path);

}  // namespace lanewatch
