#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live_client/model.hpp"
#include "tui/buffer.hpp"
#include "tui/text.hpp"
#include "views/palette.hpp"

namespace lanewatch {

struct EventContext {
    Palette palette;
    std::string own_name;               // active display name cut before its first "#"
    std::optional<std::string> own_team;
    const std::vector<LivePlayer>* players = nullptr;
};

EventContext make_event_context(const std::vector<LivePlayer>& players, std::string_view active_name,
                                const Palette& palette);

// "Turret" for a name matching the turret pattern, else the name itself.
std::string entity_label(std::string_view name);
tui::Style name_style(std::string_view name, const EventContext& context);
// A name as the feed shows it: its label after the mark of its side, seen from the player
// ("+" the player's side, "-" the other; none while a side is unknown), in its style.
tui::Span name_span(std::string_view name, const EventContext& context);
// The line for one event; nothing for events that are not shown.
std::optional<tui::Line> event_line(const GameEvent& event, const EventContext& context);

// The " Events " box, newest event first.
void render_events(tui::Buffer& buf, tui::Rect area, const std::vector<GameEvent>& events,
                   const std::vector<LivePlayer>& players, std::string_view active_name, const Palette& palette);

// How many of `events` have a line in the box.
std::size_t shown_event_count(const std::vector<GameEvent>& events);

// The box's inner height: how many event lines one page holds.
std::size_t events_page_rows(tui::Rect area);

// A scrolled box: the shown events from the `skip`-th newest on, with " Events 22–42 of 57 "
// (first and last line shown, 1 the newest, and the shown events' count) as its title; with
// no event to show, " Events ".
void render_events_page(tui::Buffer& buf, tui::Rect area, const std::vector<GameEvent>& events,
                        const std::vector<LivePlayer>& players, std::string_view active_name, std::size_t skip,
                        const Palette& palette);

}  // namespace lanewatch
