#include "match/summary.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "support/overloaded.hpp"

namespace lanewatch {
namespace {

// Without a '#' the search gives npos and the whole name stays: "Foo#EUW" and "Foo" both give
// "Foo". The result is a view into the argument's text and must not outlive it.
std::string_view before_hash(std::string_view name) { return name.substr(0, name.find('#')); }

// "Barracks_T1_L1": the team digit and the lane letter (L top, C middle, R bottom).
Lane lane_of_inhibitor(std::string_view name) {
    constexpr std::string_view prefixes[] = {"Barracks_T1_", "Barracks_T2_"};
    for (std::string_view prefix : prefixes) {
        // The size check guards the index below: a name that ends right after the prefix has no
        // lane letter to read.
        if (name.size() > prefix.size() && name.starts_with(prefix)) {
            switch (name[prefix.size()]) {
                case 'L': return Lane::Top;
                case 'C': return Lane::Middle;
                case 'R': return Lane::Bottom;
                default: return Lane::Unknown;
            }
        }
    }
    return Lane::Unknown;
}

MatchRows rows_of(MatchMode mode) {
    switch (mode) {
        // Positional, in the field order of MatchRows: a field added at the end there stays false
        // here until it is listed too.
        case MatchMode::SummonersRift: return {true, true, true, true, true, true, true};
        // One lane, no neutral objectives that count.
        case MatchMode::Aram: return {.kills = true, .turrets = true, .firsts = true};
        // Rounds between pairs: nothing of two sides to count.
        case MatchMode::Arena: return {};
        // The Rift without opponents: no score and no firsts to compete for.
        case MatchMode::PracticeTool:
            return {.dragons = true, .barons = true, .heralds = true, .grubs = true, .turrets = true};
        case MatchMode::Other: break;
    }
    return {};
}

// For modes without a fixed set: the rows that have something to show.
MatchRows rows_with_content(const SideTally& a, const SideTally& b) {
    MatchRows rows;
    rows.kills = a.kills > 0 || b.kills > 0;
    rows.dragons = !a.dragons.empty() || !b.dragons.empty();
    rows.barons = a.barons.count > 0 || b.barons.count > 0;
    rows.heralds = a.heralds.count > 0 || b.heralds.count > 0;
    rows.grubs = a.grubs.count > 0 || b.grubs.count > 0;
    rows.turrets = a.turrets > 0 || b.turrets > 0;
    // One row serves both firsts, so either of them on either side brings it up.
    rows.firsts = a.first_blood || b.first_blood || a.first_brick || b.first_brick;
    return rows;
}

// The players by the name events give them (the tag line dropped), with their sides.
class Roster {
public:
    explicit Roster(const std::vector<LivePlayer>& players) {
        entries_.reserve(players.size());
        for (const LivePlayer& p : players) entries_.push_back({before_hash(p.name), side_of_team(p.team)});
    }

    // The side of the player of that name; Unknown where no player has it.
    Side side_of_player(std::string_view name) const {
        const Entry* e = find(name);
        return e != nullptr ? e->side : Side::Unknown;
    }

    // A player's side, else the side an object's name carries (minions, turrets).
    Side side_of(std::string_view name) const {
        if (const Entry* e = find(name)) return e->side;
        return side_of_object(name);
    }

private:
    struct Entry {
        std::string_view name;
        Side side;
    };

    const Entry* find(std::string_view name) const {
        if (name.empty()) return nullptr;  // not a player without a name
        for (const Entry& e : entries_) {
            if (e.name == name) return &e;
        }
        return nullptr;
    }

    std::vector<Entry> entries_;
};

// The inhibitors the events have taken down and not yet brought back, in the order they fell.
class FallenInhibitors {
public:
    void fell(std::string_view object, Side owner, double time) {
        const Entry entry{object, owner, time};
        if (auto it = find(object); it != entries_.end()) {
            *it = entry;  // down again after it came back
        } else {
            entries_.push_back(entry);
        }
    }

    void respawning_soon(std::string_view object) {
        if (auto it = find(object); it != entries_.end()) it->soon = true;
    }

    void respawned(std::string_view object) {
        if (auto it = find(object); it != entries_.end()) entries_.erase(it);
    }

    // Those still down at `game_time`, soonest back first. An inhibitor whose respawn event
    // is missing is back when its time is up.
    std::vector<DownInhibitor> down_at(double game_time) const {
        std::vector<DownInhibitor> down;
        for (const Entry& f : entries_) {
            const double back_at = f.fell + kInhibitorRespawnSecs;
            if (!(back_at > game_time)) continue;
            DownInhibitor inhibitor;
            inhibitor.side = f.side;
            inhibitor.lane = lane_of_inhibitor(f.object);
            if (inhibitor.lane == Lane::Unknown) inhibitor.object = std::string(f.object);
            inhibitor.back_at = back_at;
            inhibitor.soon = f.soon;
            down.push_back(std::move(inhibitor));
        }
        std::stable_sort(down.begin(), down.end(),
                         [](const DownInhibitor& a, const DownInhibitor& b) { return a.back_at < b.back_at; });
        return down;
    }

private:
    struct Entry {
        std::string_view object;
        Side side;
        double fell;
        bool soon = false;
    };

    std::vector<Entry>::iterator find(std::string_view object) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& f) { return !object.empty() && f.object == object; });
    }

    std::vector<Entry> entries_;
};

SideTally* tally_of(MatchSummary& summary, Side side) {
    switch (side) {
        case Side::Order: return &summary.order;
        case Side::Chaos: return &summary.chaos;
        case Side::Unknown: break;
    }
    return nullptr;
}

void count(Taken& taken, bool stolen) {
    ++taken.count;
    if (stolen) ++taken.stolen;
}

// Each event to what it counts: the objectives to the side that took them, the inhibitors to
// those down, the game's end.
void read_events(const std::vector<GameEvent>& events, const Roster& roster, MatchSummary& summary,
                 FallenInhibitors& fallen) {
    const auto tally = [&](std::string_view name) { return tally_of(summary, roster.side_of(name)); };
    for (const GameEvent& event : events) {
        std::visit(
            Overloaded{
                [&](const events::DragonKill& e) {
                    if (SideTally* t = tally(e.killer)) t->dragons.push_back({e.dragon_type, e.stolen});
                },
                [&](const events::BaronKill& e) {
                    if (SideTally* t = tally(e.killer)) count(t->barons, e.stolen);
                },
                [&](const events::HeraldKill& e) {
                    if (SideTally* t = tally(e.killer)) count(t->heralds, e.stolen);
                },
                [&](const events::HordeKill& e) {
                    if (SideTally* t = tally(e.killer)) count(t->grubs, e.stolen);
                },
                [&](const events::TurretKilled& e) {
                    // The turret's own name says whose it was; the killer only when it does not.
                    const Side owner = side_of_object(e.turret);
                    const Side taker = owner != Side::Unknown ? other_side(owner) : roster.side_of(e.killer);
                    if (SideTally* t = tally_of(summary, taker)) ++t->turrets;
                },
                [&](const events::FirstBlood& e) {
                    if (SideTally* t = tally(e.recipient)) t->first_blood = true;
                },
                [&](const events::FirstBrick& e) {
                    if (SideTally* t = tally(e.killer)) t->first_brick = true;
                },
                [&](const events::InhibKilled& e) {
                    Side owner = side_of_object(e.inhib);
                    if (owner == Side::Unknown) owner = other_side(roster.side_of(e.killer));
                    fallen.fell(e.inhib, owner, e.time);
                },
                [&](const events::InhibRespawningSoon& e) { fallen.respawning_soon(e.inhib); },
                [&](const events::InhibRespawned& e) { fallen.respawned(e.inhib); },
                [&](const events::GameEnd&) { summary.ended = true; },
                [](const auto&) {},
            },
            event);
    }
}

// Champion kills by side: the sum of the players' scores, which a late join does not lose.
void add_champion_kills(const std::vector<LivePlayer>& players, MatchSummary& summary) {
    for (const LivePlayer& p : players) {
        if (SideTally* t = tally_of(summary, side_of_team(p.team))) t->kills += p.kills;
    }
}

// The type of the fourth elemental dragon: the soul it gives.
std::optional<std::string> soul_of(const std::vector<Dragon>& dragons) {
    int elemental = 0;
    for (const Dragon& d : dragons) {
        if (d.type != "Elder" && ++elemental == 4) return d.type;
    }
    return std::nullopt;
}

// The dead, soonest back first; without a countdown where the mode does not respawn them.
std::vector<DeadPlayer> dead_players(const std::vector<LivePlayer>& players, std::string_view own_name,
                                     double game_time, bool respawns) {
    std::vector<DeadPlayer> deaths;
    for (const LivePlayer& p : players) {
        if (!p.is_dead) continue;
        DeadPlayer d;
        d.name = std::string(before_hash(p.name));
        d.champion = p.champion_name;
        d.side = side_of_team(p.team);
        d.is_active = !own_name.empty() && d.name == own_name;
        if (respawns) d.back_at = game_time + p.respawn_timer;
        deaths.push_back(std::move(d));
    }
    std::stable_sort(deaths.begin(), deaths.end(), [](const DeadPlayer& a, const DeadPlayer& b) {
        return a.back_at.value_or(0.0) < b.back_at.value_or(0.0);
    });
    return deaths;
}

}  // namespace

MatchMode match_mode(std::string_view game_mode) {
    constexpr std::array rift{std::string_view("CLASSIC"), std::string_view("SWIFTPLAY"), std::string_view("URF"),
                              std::string_view("ARURF"), std::string_view("ONEFORALL"), std::string_view("ULTBOOK")};
    // The listed modes must match exactly, case included, while a tutorial needs only the
    // beginning. An empty mode passes all the tests here and ends as Other.
    if (std::find(rift.begin(), rift.end(), game_mode) != rift.end() || game_mode.starts_with("TUTORIAL")) {
        return MatchMode::SummonersRift;
    }
    if (game_mode == "ARAM" || game_mode == "KINGPORO") return MatchMode::Aram;
    if (game_mode == "CHERRY") return MatchMode::Arena;
    if (game_mode == "PRACTICETOOL") return MatchMode::PracticeTool;
    return MatchMode::Other;
}

const char* lane_name(Lane lane) {
    switch (lane) {
        case Lane::Top: return "top";
        case Lane::Middle: return "mid";
        case Lane::Bottom: return "bot";
        case Lane::Unknown: break;
    }
    return "";
}

double match_clock(const MatchSummary& summary, double seconds_since_answer) {
    // Past the game's end nothing counts down any more; a clock that went back counts as none.
    if (summary.ended || !(seconds_since_answer > 0.0)) return summary.game_time;
    return summary.game_time + seconds_since_answer;
}

std::int64_t seconds_until(double back_at, double clock) {
    const double left = back_at - clock;
    if (!(left > 0.0)) return 0;  // NaN too
    // 12.2 seconds left show as 13, and 0 appears only when the time is up. The cap keeps the cast
    // defined, since infinity or a value beyond 64 bits has no valid conversion.
    return static_cast<std::int64_t>(std::ceil(std::min(left, 1e15)));
}

MatchSummary derive_match_summary(const LiveState& live) {
    const Roster roster(live.players);
    const std::string_view own_name = before_hash(live.active_name);
    MatchSummary summary;
    summary.game_time = live.game_time;
    summary.mode = match_mode(live.game_mode);
    summary.own_side = roster.side_of_player(own_name);
    FallenInhibitors fallen;
    read_events(live.events, roster, summary, fallen);
    add_champion_kills(live.players, summary);
    for (SideTally* t : {&summary.order, &summary.chaos}) t->soul = soul_of(t->dragons);
    summary.rows = summary.mode == MatchMode::Other ? rows_with_content(summary.order, summary.chaos)
                                                     : rows_of(summary.mode);
    // Arena eliminates for the round.
    summary.deaths = dead_players(live.players, own_name, live.game_time, summary.mode != MatchMode::Arena);
    summary.inhibitors = fallen.down_at(live.game_time);
    return summary;
}

}  // namespace lanewatch
