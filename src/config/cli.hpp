#pragma once
// The command line: options, their environment fallbacks, help and version.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace lanewatch {

inline constexpr const char* COMMAND_NAME = "lanewatch";
inline constexpr const char* VERSION_TEXT = "1.3.3";

// Where a value of the command line came from: the option itself or its environment variable.
enum class CliSource : std::uint8_t { CommandLine, Environment };

inline constexpr const char* URL_ENV = "LANEWATCH_URL";
inline constexpr const char* REGION_ENV = "LANEWATCH_REGION";
inline constexpr const char* POLL_INTERVAL_ENV = "LANEWATCH_POLL_INTERVAL";
inline constexpr const char* HISTORY_ENV = "LANEWATCH_HISTORY";

struct Cli {
    std::optional<std::string> url;
    std::optional<std::string> region;
    std::optional<std::uint64_t> poll_interval;
    bool debug_ocr = false;
    std::optional<std::filesystem::path> preview;
    bool update = false;
    bool no_update_check = false;
    std::optional<bool> history;  // --no-history, else LANEWATCH_HISTORY
    bool check_config = false;    // --check-config: report the settings and their sources, then exit
    // The source of each optional value above that is set.
    struct Sources {
        CliSource url = CliSource::CommandLine;
        CliSource region = CliSource::CommandLine;
        CliSource poll_interval = CliSource::CommandLine;
        CliSource history = CliSource::CommandLine;
    } sources;
    // --history shows the match history; --csv, --champion and --role go with it.
    bool show_history = false;
    bool csv = false;
    std::optional<std::string> champion;
    std::optional<std::string> role;
};

// What parsing decided: run with a Cli, or exit at once with a status after the parser has
// printed help or version (0) or a usage error (2), or after printing
// "Error: not a valid file name: …" for a --preview name no file can have (1).
struct CliExit {
    int status;
};

// Parses argv; LANEWATCH_URL, LANEWATCH_REGION, LANEWATCH_POLL_INTERVAL and LANEWATCH_HISTORY
// supply values of options absent from the command line.
std::variant<Cli, CliExit> parse_cli(int argc, const char* const* argv);

// "true"/"false", "1"/"0", "yes"/"no", "on"/"off" in any case; anything else is nothing.
std::optional<bool> parse_switch(std::string_view text);

// Decimal digits with an optional leading "+", 0 to 2^64 - 1; anything else is nothing.
std::optional<std::uint64_t> parse_poll_interval(std::string_view text);

}  // namespace lanewatch
