#pragma once
// What the key help says on each screen besides its keys, which come from the screen's key
// table (tui/screen_loop.hpp).

#include <string>
#include <string_view>
#include <vector>

#include "tui/widgets/help_overlay.hpp"

namespace lanewatch {

// One panel key of the dashboard and whether its panel is shown now.
struct PanelSwitch {
    std::string key;   // "1"
    std::string name;  // "CS panel"
    bool shown = true;
};

// The dashboard: the panels hidden now and how to show them, what "(OCR)" and "(API)"
// beside the CS mean, and where the configuration file is (empty: none) and whether it is
// ignored.
tui::HelpContent dashboard_help(const std::vector<PanelSwitch>& panels, std::string_view config_file,
                                bool config_ignored = false);

// The waiting screen: why it waits, the panels hidden, and where the configuration file is.
tui::HelpContent waiting_help(const std::vector<PanelSwitch>& panels, std::string_view config_file,
                              bool config_ignored = false);

// The preview: where the newest event is.
tui::HelpContent preview_help();

}  // namespace lanewatch
