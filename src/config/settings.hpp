#pragma once
// The effective settings, resolved once at start and moved into the application. A member's
// initialiser is the setting's default; where else it may be given is its row in
// config/setting_table.hpp.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lanewatch {

// The summoner-data service used when nothing else names one.
inline constexpr const char* DEFAULT_SERVICE_URL = "https://summoners.lanewatch.gg";

// The configuration file the settings were looked for in, for the key help and the start-up status.
struct SettingsFile {
    std::optional<std::filesystem::path> path;  // nothing: no roaming folder to hold one
    bool found = false;                         // the file is there
    std::optional<std::string> ignored;         // the first reason the file is ignored as a whole
};

struct Settings {
    std::string url = DEFAULT_SERVICE_URL;  // base URL of the summoner-data service, no trailing slash
    std::string region = "NA1";             // canonical platform code, e.g. "NA1"
    std::uint64_t poll_interval = 5;        // seconds between Live Client polls; 0 = no pause
    bool debug_ocr = false;
    bool update_check = true;
    bool history = true;       // record each match in the per-user history
    bool match_panel = false;  // the match panel is shown at start
    bool guides = false;       // the CS chart shows the usual and the lane's maximum at start
    std::string color = "auto";     // "auto" (as the terminal can), "always" or "never"
    std::string theme = "default";  // "default", "colorblind" or "mono"
    SettingsFile file;
};

}  // namespace lanewatch
