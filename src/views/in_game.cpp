#include "views/in_game.hpp"

#include <array>
#include <optional>

#include "tui/layout.hpp"
#include "views/cs_panel.hpp"
#include "views/events_panel.hpp"
#include "views/match_panel.hpp"
#include "views/summoners.hpp"

namespace lanewatch {

namespace {

void render_panels(tui::Buffer& buf, tui::Rect area, const InGameInput& input, const Palette& palette) {
    const PanelSwitches& panels = input.panels;
    using tui::Constraint;
    const bool any_list = panels.show_events || panels.show_summoners;

    std::optional<tui::Rect> list_area;
    std::optional<tui::Rect> cs_area;
    if (panels.show_cs_panel && any_list) {
        // The lists' minimum outranks the chart's half: a short body squeezes the chart first.
        const std::array constraints{Constraint::min(panels.show_summoners ? 15 : 8), Constraint::percentage(50)};
        const auto parts = tui::split(area, tui::Direction::Vertical, constraints);
        list_area = parts[0];
        cs_area = parts[1];
    } else if (panels.show_cs_panel) {
        cs_area = area;
    } else if (any_list) {
        list_area = area;
    }

    if (list_area) {
        std::optional<tui::Rect> events_area;
        std::optional<tui::Rect> summoners_area;
        if (panels.show_events && panels.show_summoners) {
            const std::array constraints{Constraint::percentage(40), Constraint::percentage(60)};
            const auto parts = tui::split(*list_area, tui::Direction::Horizontal, constraints);
            events_area = parts[0];
            summoners_area = parts[1];
        } else if (panels.show_events) {
            events_area = list_area;
        } else {
            summoners_area = list_area;
        }
        if (events_area) {
            render_events(buf, *events_area, input.events, input.players, input.active_name, palette);
        }
        if (summoners_area) {
            render_summoners(buf, *summoners_area, input.party, palette);
        }
    }
    if (cs_area) {
        render_cs_panel(buf, *cs_area, input.cs, palette);
    }
}

}  // namespace

void render_in_game(tui::Buffer& buf, tui::Rect area, const InGameInput& input, const Palette& palette) {
    const std::optional<MatchPanelInput>& match = input.match;
    if (!match) {
        render_panels(buf, area, input, palette);
        return;
    }
    if (!input.panels.show_cs_panel && !input.panels.show_events && !input.panels.show_summoners) {
        render_match_panel(buf, area, match->summary, match->clock, palette);
        return;
    }
    const std::array constraints{tui::Constraint::min(kMatchPanelNeighbourMin), tui::Constraint::length(kMatchPanelWidth)};
    const auto parts = tui::split(area, tui::Direction::Horizontal, constraints);
    render_panels(buf, parts[0], input, palette);
    render_match_panel(buf, parts[1], match->summary, match->clock, palette);
}

}  // namespace lanewatch
