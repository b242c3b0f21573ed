#pragma once
// The configuration file: config.toml in the "lanewatch" folder of the user's roaming
// application-data folder. Every key is optional; the keys are the settings whose row says
// the file may set them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/setting_table.hpp"
#include "support/error.hpp"

namespace lanewatch {

// A key the program does not know, with the known key it most likely meant.
struct UnknownKey {
    std::string name;
    std::uint32_t line = 0;
    std::optional<std::string_view> suggestion;
};

// Everything the parse found out about a file's text.
struct FileDiagnosis {
    SettingsLayer config;  // what the program uses: every key unset when `problems` is not empty
    // Why the whole file is ignored, in a player's words: the syntax error ("line 2, column 10:
    // text values go in quotes: region = \"euw\"") or each key of the wrong type
    // ("poll_interval (line 3): expected a non-negative integer, got a string").
    std::vector<std::string> problems;
    std::vector<UnknownKey> unknown_keys;
};

FileDiagnosis diagnose_file_config(std::string_view text);

// The known key nearest to `name` by edit distance (a swap of neighbours counts one), when
// it is near enough to be a typo of it.
std::optional<std::string_view> closest_file_key(std::string_view name);

// The file's location, or nothing when the roaming folder cannot be determined.
std::optional<std::filesystem::path> config_file_path();

// TOML text to the file's settings. Any syntax error or wrong type (including a negative
// poll_interval) makes the whole file count as absent: every key unset. Unknown keys are ignored.
SettingsLayer parse_file_config(std::string_view text);

// The file's bytes as UTF-8 text. UTF-8 may start with a byte-order mark; UTF-16 with one
// (little- or big-endian, as Windows editors save "Unicode") is converted. Anything else that
// is not UTF-8, UTF-16 without its mark included, fails with a message that names the fix.
Result<std::string> decode_config_text(std::string_view bytes);

// The file's text: nothing when there is no file (or its metadata cannot be read), an error
// when it cannot be read as text (see decode_config_text).
Result<std::optional<std::string>> read_file_config_text(const std::filesystem::path& path);

}  // namespace lanewatch
