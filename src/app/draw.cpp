#include "app/draw.hpp"

#include <array>
#include <optional>

#include "history/usual.hpp"
#include "match/summary.hpp"
#include "tui/layout.hpp"
#include "views/in_game.hpp"
#include "views/waiting.hpp"

namespace lanewatch {

bool shows_in_game(const App& app) {
    return (app.live && app.live->phase != GamePhase::Unknown) ||
           std::holds_alternative<party_status::Loaded>(app.party) || !app.cs_history.empty() ||
           !app.events.empty();
}

StatusBarInput status_bar_input(const App& app) {
    StatusBarInput input;
    input.phase = app.live ? app.live->phase : GamePhase::Unknown;
    input.game_time = app.live ? app.live->game_time : 0.0;
    input.error = app.error;
    if (app.status) input.status = app.status->text;
    input.status_is_warning = app.status && app.status->warning;
    input.update_version = app.update_version;
    input.update_advice = app.update_advice;
    return input;
}

void draw_screen(tui::Buffer& buf, const App& app) {
    constexpr std::array constraints{tui::Constraint::min(1), tui::Constraint::length(1)};
    const auto parts = tui::split(buf.area(), tui::Direction::Vertical, constraints);
    if (shows_in_game(app)) {
        InGameInput input{app.panels, app.events, app.players, app.active_name, app.party,
                          CsPanelInput{app.cs_history, app.opponent_cs_history, app.max_cs_per_min, app.cs,
                                       app.game_time, app.cs_source}};
        if (app.guides) {
            input.cs.guides = CsGuides{app.usual_line, app.usual.legend, app.lane_max_line,
                                       history::usual_at(app.usual, app.game_time / 60.0)};
        }
        if (app.panels.show_match_panel) {
            // Counting on between polls only while the match runs: afterwards it stands still.
            input.match.emplace(MatchPanelInput{app.match, match_clock(app.match, app.in_game ? app.live_age : 0.0)});
        }
        render_in_game(buf, parts[0], input);
    } else {
        render_waiting(buf, parts[0], app.tick);
    }
    render_status_bar(buf, parts[1], status_bar_input(app));
}

}  // namespace lanewatch
