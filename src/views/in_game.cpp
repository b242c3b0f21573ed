/*
 * Places the dashboard's panels in the body and has each one drawn by its own render function.
 * panel_areas turns the switches into optional areas, and render_panels draws those that are set.
 * When a match panel is wanted, render_in_game first measures it, then cuts its space from the
 * body or from the CS panel's area, depending on the width and the switches. Areas are settled
 * before anything is drawn.
 */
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

// An empty optional means the panel is switched off, and render_panels skips it.
struct PanelAreas {
    std::optional<tui::Rect> events;
    std::optional<tui::Rect> summoners;
    std::optional<tui::Rect> cs;
};

// The lists' minimum height above the CS panel.
std::uint32_t list_min(const PanelSwitches& panels) { return panels.show_summoners ? 15 : 8; }

// Settles the vertical split between lists and chart first, then the horizontal one between the
// two lists. A panel without a neighbour gets the whole of its part, and with all three switches
// off nothing is set.
PanelAreas panel_areas(tui::Rect area, const PanelSwitches& panels) {
    using tui::Constraint;
    const bool any_list = panels.show_events || panels.show_summoners;

    PanelAreas out;
    std::optional<tui::Rect> list_area;
    if (panels.show_cs_panel && any_list) {
        // The lists' minimum outranks the chart's half: a short body squeezes the chart first.
        const std::array constraints{Constraint::min(list_min(panels)), Constraint::percentage(50)};
        const auto parts = tui::split(area, tui::Direction::Vertical, constraints);
        list_area = parts[0];
        out.cs = parts[1];
    } else if (panels.show_cs_panel) {
        out.cs = area;
    } else if (any_list) {
        list_area = area;
    }

    if (list_area) {
        if (panels.show_events && panels.show_summoners) {
            const std::array constraints{Constraint::percentage(40), Constraint::percentage(60)};
            const auto parts = tui::split(*list_area, tui::Direction::Horizontal, constraints);
            out.events = parts[0];
            out.summoners = parts[1];
        } else if (panels.show_events) {
            out.events = list_area;
        } else {
            out.summoners = list_area;
        }
    }
    return out;
}

void render_panels(tui::Buffer& buf, const PanelAreas& areas, const InGameInput& input, const Palette& palette) {
    if (areas.events) render_events(buf, *areas.events, input.events, input.players, input.active_name, palette);
    if (areas.summoners) render_summoners(buf, *areas.summoners, input.party, palette);
    if (areas.cs) render_cs_panel(buf, *areas.cs, input.cs, palette);
}

// [rest, last] of `area` split along `direction`, the last part `size` long.
std::array<tui::Rect, 2> cut_off(tui::Rect area, tui::Direction direction, std::uint32_t rest_min, std::uint32_t size) {
    const std::array constraints{tui::Constraint::min(rest_min), tui::Constraint::length(size)};
    const auto parts = tui::split(area, direction, constraints);
    return {parts[0], parts[1]};
}

}  // namespace

void render_in_game(tui::Buffer& buf, tui::Rect area, const InGameInput& input, const Palette& palette) {
    const std::optional<MatchPanelInput>& match = input.match;
    if (!match) {
        render_panels(buf, panel_areas(area, input.panels), input, palette);
        return;
    }
    const PanelSwitches& panels = input.panels;
    // With the other panels off there is nothing to share with, so no size is measured. The last
    // branch below relies on this return: it can take it that a list is shown.
    if (!panels.show_cs_panel && !panels.show_events && !panels.show_summoners) {
        render_match_panel(buf, area, match->summary, match->clock, palette);
        return;
    }
    const MatchPanelSize size = match_panel_size(match->summary, match->clock);
    tui::Rect box;
    PanelAreas areas;
    if (area.width >= kMatchPanelColumnScreen) {
        // A minimum of 0 lets the other panels shrink as far as needed to give the match panel its
        // width.
        const auto [rest, column] = cut_off(area, tui::Direction::Horizontal, 0, size.width);
        areas = panel_areas(rest, panels);
        box = match_panel_box(column, size);
    } else if (panels.show_cs_panel) {
        // Beside the chart, which gives up width most readily; the lists above keep
        // theirs.
        areas = panel_areas(area, panels);
        // panel_areas sets cs whenever show_cs_panel is on, which this branch has checked, so the
        // optional holds a value here.
        const auto [cs, room] = cut_off(*areas.cs, tui::Direction::Horizontal, 0, size.width);
        areas.cs = cs;
        // The room cut off is as tall as the chart, but the box takes only the height its rows
        // need.
        box = match_panel_box(room, size);
    } else {
        // Under the lists, which keep their minimum height.
        const auto [rest, room] = cut_off(area, tui::Direction::Vertical, list_min(panels), size.height);
        // Splits only what is left above the match panel, so the lists do not reach into its rows.
        areas = panel_areas(rest, panels);
        box = match_panel_box(room, size);
    }
    render_panels(buf, areas, input, palette);
    render_match_panel(buf, box, match->summary, match->clock, palette);
}

}  // namespace lanewatch
