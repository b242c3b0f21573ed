#pragma once
// `lanewatch --check-config`: where the configuration file is, whether the program would use
// it (and exactly why not), keys it does not know, and every effective setting with its source.

#include <filesystem>
#include <optional>
#include <string>

#include "config/cli.hpp"
#include "support/error.hpp"

namespace lanewatch {

struct ConfigCheck {
    std::string text;  // the report, lines ending in "\n"
    int status = 0;    // 0: the file is used or absent; 1: ignored, unreadable, or the settings fail
};

// The report for a file at `path` (nothing: no roaming folder to hold one) whose text is
// `text` (nothing: no file there; an error: it cannot be read).
ConfigCheck check_config(const Cli& cli, const std::optional<std::filesystem::path>& path,
                         const Result<std::optional<std::string>>& text);

// Reads the file at its usual place, prints the report to standard output and returns the
// exit status. On Windows the caller switches the console to UTF-8 first.
int run_check_config(const Cli& cli);

}  // namespace lanewatch
