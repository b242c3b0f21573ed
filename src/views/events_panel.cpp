/*
 * Turns game events into styled text lines and shows them in a bordered list, newest first.
 * event_list builds one EventContext per draw, walks the events backwards and asks event_line for
 * each line until the box is full. event_line picks the wording by event type and writes names
 * through name_span. Colours and marks are relative to the player: name_relation finds a name's
 * team in the player list, or guesses its side from an object name, and relation compares that
 * with the player's own team.
 */
#include "views/events_panel.hpp"

#include <algorithm>
#include <regex>
#include <utility>

#include <fmt/format.h>

#include "match/sides.hpp"
#include "support/overloaded.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/list.hpp"
#include "views/clock.hpp"

namespace lanewatch {

namespace {

// Without a "#", find returns npos and substr keeps the whole name.
std::string_view before_hash(std::string_view name) {
    return name.substr(0, name.find('#'));
}

// The team of the first player whose name (tag line dropped) is exactly `name`.
const std::string* team_of(std::string_view name, const std::vector<LivePlayer>* players) {
    // A default EventContext has no player list. The pointer returned below leads into the list,
    // so it holds only while the list is unchanged.
    if (players == nullptr) {
        return nullptr;
    }
    for (const LivePlayer& player : *players) {
        // Only the listed name is cut here, so `name` must arrive without its tag line; one that
        // still holds a "#" never matches.
        if (before_hash(player.name) == name) {
            return &player.team;
        }
    }
    return nullptr;
}

// Unknown covers a missing own team as well as a missing side, so nobody is marked as an opponent
// on a guess.
enum class Relation : std::uint8_t { Unknown, Own, Other };

Relation relation(const std::optional<std::string>& own_team, const std::optional<std::string>& side) {
    if (!own_team || !side) return Relation::Unknown;
    if (*side == *own_team) return Relation::Own;
    // An empty side names no team, so it must not be coloured as the other side.
    return side->empty() ? Relation::Unknown : Relation::Other;
}

tui::Style relation_style(Relation r, const Palette& palette) {
    switch (r) {
        case Relation::Own: return palette.blue_side;
        case Relation::Other: return palette.red_side;
        case Relation::Unknown: break;
    }
    return palette.muted;
}

// Carries the same information as relation_style in text, for when the colours cannot be told
// apart.
std::string_view relation_mark(Relation r) {
    switch (r) {
        case Relation::Own: return "+";
        case Relation::Other: return "-";
        case Relation::Unknown: break;
    }
    return "";
}

// Counts outside 2 to 5, lower as well as higher, fall to the general name.
const char* streak_name(std::int64_t streak) {
    switch (streak) {
        case 2: return "Double Kill";
        case 3: return "Triple Kill";
        case 4: return "Quadra Kill";
        case 5: return "Penta Kill";
        default: return "Multi Kill";
    }
}

// Negative or corrupt times cannot come from a running game; they are shown with a leading
// sign (or as 0:00 for NaN) instead of garbled fields.
std::string time_stamp(double time) {
    // 754.9 is cut to 754 seconds, which is 12 * 60 + 34, so the stamp reads "[12:34] ".
    return fmt::format("[{}] ", clock_text(whole_seconds(time)));
}

// The whole name must match: "Turret_TOrder_L0_P1_2_3" does, while the same name with a further
// suffix does not and is shown as it stands.
bool is_turret(std::string_view name) {
    // Built once per process; initialisation of a function-local static is thread-safe.
    static const std::regex pattern(R"(^Turret_T(?:Order|Chaos)_L\d+_P\d+_\d+_\d+$)");
    // Most names are players; the prefix test spares them the regex engine.
    return name.starts_with("Turret_T") && std::regex_match(name.begin(), name.end(), pattern);
}

}  // namespace

EventContext make_event_context(const std::vector<LivePlayer>& players, std::string_view active_name,
                                const Palette& palette) {
    EventContext context;
    context.palette = palette;
    context.own_name = std::string(before_hash(active_name));
    // Stores the address, not a copy, so the player list must outlive the context; own_name and
    // own_team are copies.
    context.players = &players;
    // An empty name could match a player listed with an empty name and adopt that team. With
    // own_team left unset, relation answers Unknown for every name.
    if (!context.own_name.empty()) {
        if (const std::string* team = team_of(context.own_name, &players)) {
            context.own_team = *team;
        }
    }
    return context;
}

std::string entity_label(std::string_view name) {
    return is_turret(name) ? std::string("Turret") : std::string(name);
}

namespace {

Relation name_relation(std::string_view name, const EventContext& context) {
    // The player list is asked first, so a real player's team wins over a guess from the spelling
    // of the name. If neither knows the name, side stays unset and the result is Unknown.
    std::optional<std::string> side;
    if (const std::string* team = team_of(name, context.players)) {
        side = *team;
    } else if (const Side guess = guessed_side(name); guess != Side::Unknown) {
        // Minions and structures carry their side in their object name.
        side = side_name(guess);
    }
    return relation(context.own_team, side);
}

}  // namespace

tui::Style name_style(std::string_view name, const EventContext& context) {
    // The empty test matters when the player's own name is unknown: an event with an empty name
    // would otherwise be styled as the player.
    if (!name.empty() && name == context.own_name) {
        return context.palette.you;
    }
    return relation_style(name_relation(name, context), context.palette);
}

tui::Span name_span(std::string_view name, const EventContext& context) {
    // Mark and style are worked out separately, so the player's own name keeps the "+" of its side
    // while taking the `you` style.
    return tui::Span(std::string(relation_mark(name_relation(name, context))) + entity_label(name),
                     name_style(name, context));
}

std::optional<tui::Line> event_line(const GameEvent& event, const EventContext& context) {
    std::vector<tui::Span> spans;
    // Added before the event type is known; for an event that is not shown, the spans are simply
    // dropped at the end.
    spans.emplace_back(time_stamp(event_time(event)), context.palette.muted);
    const auto actor = [&](const std::string& killer) {
        spans.push_back(name_span(killer, context));
    };
    // Each handler returns whether its event gets a line. std::visit needs a handler for every
    // alternative of the variant, so a new event type will not compile until it is decided here.
    const bool shown = std::visit(
        Overloaded{
            [&](const events::ChampionKill& e) {
                actor(e.killer);
                spans.emplace_back(" killed ");
                spans.push_back(name_span(e.victim, context));
                // Two assisters add " (+2)"; a solo kill gets no suffix rather than "(+0)".
                if (!e.assisters.empty()) {
                    spans.emplace_back(fmt::format(" (+{})", e.assisters.size()));
                }
                return true;
            },
            [&](const events::DragonKill& e) {
                actor(e.killer);
                spans.emplace_back(" slew ");
                spans.emplace_back(e.dragon_type + " Dragon", context.palette.dragon);
                return true;
            },
            [&](const events::BaronKill& e) {
                actor(e.killer);
                spans.emplace_back(" slew ");
                spans.emplace_back("Baron Nashor", context.palette.epic);
                return true;
            },
            [&](const events::HeraldKill& e) {
                actor(e.killer);
                spans.emplace_back(" slew ");
                spans.emplace_back("Rift Herald", context.palette.epic);
                return true;
            },
            [&](const events::TurretKilled& e) {
                actor(e.killer);
                spans.emplace_back(" destroyed a turret");
                return true;
            },
            [&](const events::InhibKilled& e) {
                actor(e.killer);
                spans.emplace_back(" destroyed an inhibitor");
                return true;
            },
            [&](const events::Multikill& e) {
                actor(e.killer);
                spans.emplace_back(fmt::format(" got a {}!", streak_name(e.streak)), name_style(e.killer, context));
                return true;
            },
            [&](const events::Ace& e) {
                // Without an own team there is no side to be against, as for names.
                const Relation r = relation(context.own_team, e.acing_team);
                // The event already names a team, so it is compared directly, without the lookup
                // by player name.
                spans.emplace_back(std::string(relation_mark(r)) + e.acing_team + " team aced!",
                                   relation_style(r, context.palette));
                return true;
            },
            [&](const events::GameStart&) {
                spans.emplace_back("Game Start!", context.palette.strong.with_bold());
                return true;
            },
            [&](const events::GameEnd& e) {
                spans.emplace_back("Game Over — " + e.result, context.palette.strong.with_bold());
                return true;
            },
            // Events the feed never listed: the match panel reads them instead.
            [](const events::FirstBlood&) { return false; },
            [](const events::FirstBrick&) { return false; },
            [](const events::InhibRespawningSoon&) { return false; },
            [](const events::InhibRespawned&) { return false; },
            [](const events::HordeKill&) { return false; },
            [](const events::Other&) { return false; },
        },
        event);
    if (!shown) {
        return std::nullopt;
    }
    return tui::Line(std::move(spans));
}

namespace {

// The list of shown events from the `skip`-th newest on, as many as fit in `area`'s box.
tui::List event_list(tui::Rect area, const std::vector<GameEvent>& events, const std::vector<LivePlayer>& players,
                     std::string_view active_name, std::size_t skip, const Palette& palette) {
    // Built once for the whole list, because finding the own team walks the players.
    const EventContext context = make_event_context(players, active_name, palette);
    // Lines below the box's last row would be cut anyway, so only as many as fit are built.
    const std::size_t rows = tui::Block::inner(area).height;
    tui::List list;
    list.items.reserve(std::min(events.size(), rows));
    // Reverse iteration puts the newest first. The row test comes before each event, so a box with
    // no inner rows builds nothing.
    for (auto it = events.rbegin(); it != events.rend() && list.items.size() < rows; ++it) {
        if (std::holds_alternative<events::Other>(*it)) {
            continue;
        }
        if (skip > 0) {
            --skip;
            continue;
        }
        if (auto line = event_line(*it, context)) {
            list.items.push_back(std::move(*line));
        }
    }
    return list;
}

}  // namespace

void render_events(tui::Buffer& buf, tui::Rect area, const std::vector<GameEvent>& events,
                   const std::vector<LivePlayer>& players, std::string_view active_name, const Palette& palette) {
    tui::List list = event_list(area, events, players, active_name, 0, palette);
    // The block has to be set before render, which draws the box and the items together.
    list.block = tui::Block{.title = " Events "};
    list.render(area, buf);
}

std::size_t shown_event_count(const std::vector<GameEvent>& events) {
    return static_cast<std::size_t>(std::ranges::count_if(
        events, [](const GameEvent& event) { return !std::holds_alternative<events::Other>(event); }));
}

// Takes the height from the same Block::inner call as event_list, so a scroll step of this size
// matches the rows one page can hold.
std::size_t events_page_rows(tui::Rect area) { return tui::Block::inner(area).height; }

void render_events_page(tui::Buffer& buf, tui::Rect area, const std::vector<GameEvent>& events,
                        const std::vector<LivePlayer>& players, std::string_view active_name, std::size_t skip,
                        const Palette& palette) {
    tui::List list = event_list(area, events, players, active_name, skip, palette);
    const std::size_t total = shown_event_count(events);
    std::string title = " Events ";
    // With no lines the range would run backwards: a skip of 57 would read "58–57".
    if (!list.items.empty()) {
        title = fmt::format(" Events {}–{} of {} ", skip + 1, skip + list.items.size(), total);
    }
    list.block = tui::Block{.title = std::move(title)};
    list.render(area, buf);
}

}  // namespace lanewatch
