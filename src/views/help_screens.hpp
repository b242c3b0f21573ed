#pragma once
// What the key help says on each screen.

#include <string>
#include <string_view>
#include <vector>

#include "views/help_overlay.hpp"

namespace lanewatch {

// One panel key of the dashboard and whether its panel is shown now.
struct PanelSwitch {
    std::string key;   // "1"
    std::string name;  // "CS panel"
    bool shown = true;
};

// The dashboard: its keys, the panels hidden now and how to show them, what "(OCR)" and
// "(API)" beside the CS mean, and where the configuration file is (empty: none) and whether
// it is ignored.
HelpContent dashboard_help(const std::vector<PanelSwitch>& panels, std::string_view config_file,
                           bool config_ignored = false);

// The waiting screen: the same keys, why it waits, and where the configuration file is.
HelpContent waiting_help(const std::vector<PanelSwitch>& panels, std::string_view config_file,
                         bool config_ignored = false);

// The preview: scrolling and quitting.
HelpContent preview_help();

}  // namespace lanewatch
