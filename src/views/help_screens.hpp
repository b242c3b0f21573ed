#pragma once
// What the key help says on each screen besides its keys, which come from the screen's key
// table (tui/screen_loop.hpp).

#include <string>
#include <string_view>
#include <vector>

#include "support/notice.hpp"
#include "tui/widgets/help_overlay.hpp"

namespace lanewatch {

// One panel key of the dashboard and whether its panel is shown now.
struct PanelSwitch {
    std::string key;   // "1"
    std::string name;  // "CS panel"
    bool shown = true;
};

// Which region the lookups use and where the settings came from.
struct SettingsInUse {
    std::string_view region;       // "EUW1"
    std::string_view config_file;  // as displayed; empty: the system has no configuration folder
    bool found = false;            // the file is there
    bool ignored = false;          // and the program ignores it
};

// "Region: EUW1", then whether the settings file is used: "Settings file: <path>",
// "Settings file ignored: <path>", "Settings: the defaults, no file at <path>" (the path on a
// line of its own when the line would not fit the help at 80 columns).
std::vector<std::string> settings_lines(const SettingsInUse& settings);

// The dashboard: the panels hidden now and how to show them, what the screen's marks mean,
// the region and the settings file, and the notice.
tui::HelpContent dashboard_help(const std::vector<PanelSwitch>& panels, const SettingsInUse& settings);

// The waiting screen: why it waits, the region and the settings file, and the notice.
tui::HelpContent waiting_help(const SettingsInUse& settings);

// The preview: where the newest event is, the marks of the events and the match panel, and
// the notice.
tui::HelpContent preview_help();

// `text` broken at spaces into lines of the notes' width.
std::vector<std::string> note_lines(std::string_view text);

}  // namespace lanewatch
