/*
 * Turns the App state into one frame: a main area over a single status bar row. draw_screen asks
 * shows_in_game which of two screens fills the main area, gathers that screen's input from App,
 * and draws the status bar in either case. App is only read here, so its tick, ages and panel
 * switches must be up to date before the call.
 */
#include "app/draw.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "history/usual.hpp"
#include "match/summary.hpp"
#include "tui/layout.hpp"
#include "views/in_game.hpp"
#include "views/waiting.hpp"

namespace lanewatch {

bool shows_in_game(const App& app) {
    // What a finished match leaves behind keeps the in-game screen up: with no live state but one
    // sample in cs_history this is still true. A party that is still loading does not count.
    return (app.live && app.live->phase != GamePhase::Unknown) ||
           std::holds_alternative<party_status::Loaded>(app.party) || !app.cs_history.empty() ||
           !app.events.empty();
}

StatusBarInput status_bar_input(const App& app) {
    StatusBarInput input;
    // Without a live state the phase and time fall back to Unknown and 0, so after a failed poll
    // the bar is not given the last known ones.
    input.phase = app.live ? app.live->phase : GamePhase::Unknown;
    input.game_time = app.live ? app.live->game_time : 0.0;
    input.error = app.error;
    if (app.status) input.status = app.status->text;
    input.status_is_warning = app.status && app.status->warning;
    input.update_version = app.update_version;
    input.update_advice = app.update_advice;
    return input;
}

SettingsInUse settings_in_use(const App& app) {
    return SettingsInUse{app.region, app.config_file, app.config_found, app.config_ignored};
}

void draw_screen(tui::Buffer& buf, const App& app, std::string_view key_hint) {
    constexpr std::array constraints{tui::Constraint::min(1), tui::Constraint::length(1)};
    const auto parts = tui::split(buf.area(), tui::Direction::Vertical, constraints);
    if (shows_in_game(app)) {
        InGameInput input{app.panels, app.events, app.players, app.active_name, app.party,
                          CsPanelInput{app.cs_history, app.opponent_cs_history, app.max_cs_per_min, app.cs,
                                       app.game_time, app.cs_source}};
        if (app.guides) {
            // The usual curve runs in minutes while game_time is in seconds: at 750 s it is looked
            // up at 12.5.
            input.cs.guides = CsGuides{app.usual_line, app.usual.legend, app.lane_max_line,
                                       history::usual_at(app.usual, app.game_time / 60.0)};
        }
        if (app.panels.show_match_panel) {
            // Counting on between polls only while the match runs: afterwards it stands still.
            input.match.emplace(MatchPanelInput{app.match, match_clock(app.match, app.in_game ? app.live_age : 0.0)});
        }
        render_in_game(buf, parts[0], input, app.palette);
    } else {
        // What a player starting lanewatch looks for before a match: the region its lookups
        // use, whether its settings file is read, and the notice.
        std::vector<std::string> notes = settings_lines(settings_in_use(app));
        notes.emplace_back();
        for (std::string& line : note_lines(kNotice)) notes.push_back(std::move(line));
        render_waiting(buf, parts[0], app.tick, app.palette, notes);
    }
    StatusBarInput bar = status_bar_input(app);
    bar.key_hint = std::string(key_hint);
    render_status_bar(buf, parts[1], bar, app.palette);
}

}  // namespace lanewatch
