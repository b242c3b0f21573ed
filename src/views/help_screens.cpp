#include "views/help_screens.hpp"

#include "tui/text.hpp"

namespace lanewatch {

namespace {

// The notes' width in the box at 80 columns.
constexpr std::size_t kNoteWidth = 72;

// "Hidden now: the events panel (press 2), the summoners table (press 3)." or that all are shown,
// broken after a comma into lines that fit the box at 80 columns.
void add_hidden_panels(std::vector<std::string>& notes, const std::vector<PanelSwitch>& panels,
                       std::string_view when) {
    std::string line = std::string("Hidden") + std::string(when) + ":";
    bool any = false;
    for (const PanelSwitch& panel : panels) {
        if (panel.shown) continue;
        const std::string item = "the " + panel.name + " (press " + panel.key + ")";
        if (any) line += ",";
        if (any && line.size() + 1 + item.size() + 1 > kNoteWidth) {
            notes.push_back(std::move(line));
            line = " ";
        }
        line += " " + item;
        any = true;
    }
    notes.push_back(any ? line + "." : std::string("All panels are shown") + std::string(when) + ".");
}

// The path goes on a line of its own when the two do not fit the box at 80 columns.
void add_config_notes(std::vector<std::string>& notes, std::string_view config_file, bool ignored) {
    const std::string_view label = ignored ? "Settings (ignored):" : "Settings:";
    if (config_file.empty()) {
        notes.emplace_back("Settings: there is no configuration folder on this system.");
    } else if (label.size() + 1 + tui::display_width(config_file) <= kNoteWidth) {
        notes.push_back(std::string(label) + " " + std::string(config_file));
    } else {
        notes.emplace_back(label);
        notes.push_back("  " + std::string(config_file));
    }
    notes.emplace_back("  lanewatch --check-config shows where each setting comes from.");
}

}  // namespace

tui::HelpContent dashboard_help(const std::vector<PanelSwitch>& panels, std::string_view config_file, bool config_ignored) {
    tui::HelpContent help{" Keys: dashboard ", {}, {}};
    add_hidden_panels(help.notes, panels, " now");
    help.notes.emplace_back("CS (OCR): read off the game's screen, once a second.");
    help.notes.emplace_back("CS (API): from the game client, when no fresh screen reading is near it.");
    add_config_notes(help.notes, config_file, config_ignored);
    return help;
}

tui::HelpContent waiting_help(const std::vector<PanelSwitch>& panels, std::string_view config_file, bool config_ignored) {
    tui::HelpContent help{" Keys: waiting for a game ", {}, {}};
    help.notes.emplace_back("The game client answers on port 2999 only during a match:");
    help.notes.emplace_back("  the dashboard appears once one has started.");
    add_hidden_panels(help.notes, panels, "");
    add_config_notes(help.notes, config_file, config_ignored);
    return help;
}

tui::HelpContent preview_help() {
    return tui::HelpContent{" Keys: preview ", {}, {"The newest event is at the top; the box's title counts the events."}};
}

}  // namespace lanewatch
