#pragma once
// The command line: options, their environment fallbacks, help and version.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "config/setting_table.hpp"

namespace lanewatch {

inline constexpr const char* COMMAND_NAME = "lanewatch";
inline constexpr const char* VERSION_TEXT = "1.3.3";

struct Cli {
    SettingsLayer command_line;  // the settings' options given
    SettingsLayer environment;   // the LANEWATCH_… variables of the settings whose option is not given
    SettingsLayer convention;    // what the shared variables (NO_COLOR) give
    std::optional<std::filesystem::path> preview;
    bool update = false;
    bool check_config = false;  // --check-config: report the settings and their sources, then exit
    // --history shows the match history; --csv, --champion, --role, --mode and --by go with it.
    bool show_history = false;
    bool csv = false;
    std::optional<std::string> champion;
    std::optional<std::string> role;
    std::optional<std::string> mode;
    std::optional<std::string> by;  // "champion", "role" or "opponent", as typed
};

// What parsing decided: run with a Cli, or exit at once with a status after the parser has
// printed help or version (0) or a usage error (2), after "LANEWATCH_…: expected …, got: …"
// for a variable whose value is not of its setting's kind (2), or after printing
// "Error: not a valid file name: …" for a --preview name no file can have (1).
struct CliExit {
    int status;
};

// Parses argv; the settings' environment variables supply values of options absent from the
// command line.
std::variant<Cli, CliExit> parse_cli(int argc, const char* const* argv);

}  // namespace lanewatch
