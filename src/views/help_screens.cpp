#include "views/help_screens.hpp"

#include "tui/text.hpp"

namespace lanewatch {

namespace {

// The notes' width in the box at 80 columns.
constexpr std::size_t kNoteWidth = 72;

// "Hidden now: the events panel (press 2), the summoners table (press 3)." or that all are shown,
// broken after a comma into lines that fit the box at 80 columns.
void add_hidden_panels(std::vector<std::string>& notes, const std::vector<PanelSwitch>& panels) {
    std::string line = "Hidden now:";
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
    notes.push_back(any ? line + "." : std::string("All panels are shown now."));
}

void add_lines(std::vector<std::string>& notes, const std::vector<std::string>& lines) {
    notes.insert(notes.end(), lines.begin(), lines.end());
}

// The notice last, so that a short screen cuts it rather than a key.
void add_notice(std::vector<std::string>& notes) { add_lines(notes, note_lines(kNotice)); }

// The marks the events panel and the match panel write beside names and counts, two lines
// to fit the box at 80 columns.
void add_match_marks(std::vector<std::string>& notes) {
    notes.emplace_back("+ your side, - the other side; ORDER = blue side, CHAOS = red side;");
    notes.emplace_back("(+2) on a kill: 2 assists; * stolen.");
}

}  // namespace

std::vector<std::string> note_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        if (!line.empty() && tui::display_width(line) + 1 + tui::display_width(word) > kNoteWidth) {
            lines.push_back(std::move(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> settings_lines(const SettingsInUse& settings) {
    const std::string region = "Region: " + std::string(settings.region) + "   ";
    const std::string_view file = settings.config_file;
    if (file.empty()) return {region + "Settings: the defaults (no configuration folder here)"};
    const std::string label = region + (settings.ignored ? "Settings file ignored:"
                                        : settings.found ? "Settings file:"
                                                         : "Settings: the defaults, no file at");
    // The path goes on a line of its own when the two do not fit the box at 80 columns.
    if (label.size() + 1 + tui::display_width(file) <= kNoteWidth) return {label + " " + std::string(file)};
    return {label, "  " + std::string(file)};
}

tui::HelpContent dashboard_help(const std::vector<PanelSwitch>& panels, const SettingsInUse& settings) {
    tui::HelpContent help{" Keys: dashboard ", {}, {}};
    add_hidden_panels(help.notes, panels);
    help.notes.emplace_back("CS (OCR): read off the game's screen; CS (API): from the game client.");
    add_match_marks(help.notes);
    help.notes.emplace_back("● ▲ ■ ⬟: players queued together, a party of 2, 3, 4, 5 (a colour each).");
    add_lines(help.notes, settings_lines(settings));
    add_notice(help.notes);
    return help;
}

tui::HelpContent waiting_help(const SettingsInUse& settings) {
    tui::HelpContent help{" Keys: waiting for a game ", {}, {}};
    help.notes.emplace_back("The game client answers on port 2999 only during a match:");
    help.notes.emplace_back("  the dashboard appears once one has started.");
    add_lines(help.notes, settings_lines(settings));
    help.notes.emplace_back("  lanewatch --check-config shows where each setting comes from.");
    help.notes.emplace_back();
    add_notice(help.notes);
    return help;
}

tui::HelpContent preview_help() {
    tui::HelpContent help{
        " Keys: preview ", {}, {"The newest event is at the top; the box's title counts the events."}};
    add_match_marks(help.notes);
    help.notes.emplace_back();
    add_notice(help.notes);
    return help;
}

}  // namespace lanewatch
