#pragma once
// The effective settings, resolved once at start and moved into the application.

#include <cstdint>
#include <string>

namespace lanewatch {

struct Settings {
    std::string url;                 // base URL of the summoner-data service, no trailing slash
    std::string region;              // canonical platform code, e.g. "NA1"
    std::uint64_t poll_interval = 5;  // seconds between Live Client polls; 0 = no pause
    bool debug_ocr = false;
    bool update_check = true;
    bool history = true;        // record each match in the per-user history
    bool match_panel = false;   // the match panel is shown at start
};

}  // namespace lanewatch
