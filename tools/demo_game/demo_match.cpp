/*
 * Simulates a whole ten-player match once, from a seed, and then answers what a game client would
 * report at any moment of it. build_timeline() runs in the constructor and fills two stores:
 * events_, sorted by time and numbered, and tracks_, which holds the kills, deaths, assists, death
 * spans and creep score per player. answer() changes nothing; it only reads both stores at the
 * given time, so questions may come in any order and repeat with the same result. Scores and
 * events agree because the lambdas that record a death write to both stores. Player numbers are
 * indexes into match_roster.
 */
#include "demo_match.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "common/match_roster.hpp"

namespace lanewatch::demo {
namespace {

using json = nlohmann::json;

// The roster lists ORDER at 0 to 4 and CHAOS at 5 to 9, both in the same role order. So p <
// team_size gives the side and p % team_size the role: 1 is the jungler, 4 the support.
constexpr std::size_t team_size = 5;
constexpr double cs_step_seconds = 10.0;
constexpr double minions_arrive = 90.0;  // first wave reaches the lanes

bool on_order(std::size_t player) { return player < team_size; }
std::string_view side_name(bool order) { return order ? "Order" : "Chaos"; }

// Creep score per minute while alive, by role (top, jungle, mid, bot, support); deaths and
// the first 90 s bring the averages down to about 7-8 for laners.
constexpr std::array<double, team_size> cs_per_minute{8.0, 6.0, 8.6, 9.0, 1.4};

// The one source of chance. The standard fixes the output of std::mt19937 but not that of its
// distributions, so doing the arithmetic here keeps a seed's match the same across standard
// libraries. Adding, dropping or moving a draw changes everything drawn after it.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : engine_(seed) {}
    double real(double low, double high) {
        // The engine yields 0 to 2^32 - 1, so dividing by 2^32 gives a value below 1, and
        // chance(1.0) is true for every draw.
        return low + (high - low) * (static_cast<double>(engine_()) / 4294967296.0);
    }
    // count must not be 0, as the remainder would then be undefined; pick_alive() checks for an
    // empty list first.
    std::size_t index(std::size_t count) { return static_cast<std::size_t>(engine_() % count); }
    bool chance(double p) { return real(0.0, 1.0) < p; }

private:
    std::mt19937 engine_;
};

// Events are produced out of time order, so the time is kept beside the event until the sort.
struct Pending {
    double time;
    json event;
};

std::string game_name(std::size_t player) { return std::string(match_roster[player].game_name); }

std::string riot_id(std::size_t player) {
    return game_name(player) + "#" + std::string(match_roster[player].tag_line);
}

// Grows with game time: at 600 s it is 8 + 10 * 1.1 = 19 s, at 1800 s it is 41 s.
double respawn_seconds(double game_time) { return 8.0 + game_time / 60.0 * 1.1; }

std::int64_t level_at(std::size_t player, double game_time) {
    if (game_time < 1.0) return 1;
    const double minutes = game_time / 60.0;
    // At 900 s this is 1 + 2.75 * 3.87 = 11.65, cut to 11, and 10 for a support. The clamp below
    // matters at both ends: a support would start at level 0, and long matches would pass 18.
    auto level = static_cast<std::int64_t>(1.0 + 2.75 * std::sqrt(minutes));
    if (player % team_size == 4) level -= 1;  // supports share less experience
    return std::clamp<std::int64_t>(level, 1, 18);
}

// Needs times in ascending order. A time equal to game_time counts, so a kill shows in the score
// at the same instant as its event does in answer().
std::size_t count_until(const std::vector<double>& times, double game_time) {
    return static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), game_time) - times.begin());
}

}  // namespace

DemoMatch::DemoMatch(MatchOptions options) : options_(options), tracks_(match_roster.size()) { build_timeline(); }

// Everything random comes from one Dice in a fixed order. Objectives are laid out first, then the
// fights, then creep score, which needs the finished death spans.
void DemoMatch::build_timeline() {
    Dice dice(options_.seed);
    const double end = options_.length_seconds;
    std::vector<Pending> pending;
    std::array<double, match_roster.size()> dead_until{};

    // dead_until starts at 0, so all are alive at first. A champion is alive again at the exact
    // moment the respawn ends, the same boundary answer() uses.
    auto alive = [&](std::size_t p, double t) { return dead_until[p] <= t; };
    // Drops whatever falls at or after the end. GameEnd therefore goes into pending directly, as
    // this would discard it.
    auto add = [&](double t, json event) {
        if (t < end) pending.push_back({t, std::move(event)});
    };
    bool first_blood = false;

    // Records one champion kill in the three players' roles, in the death spans and as an event.
    // Setting dead_until is what keeps the victim out of later picks until the respawn.
    auto kill = [&](double t, std::size_t killer, std::size_t victim, std::vector<std::size_t> assisters) {
        json names = json::array();
        for (std::size_t a : assisters) {
            names.push_back(game_name(a));
            tracks_[a].assists.push_back(t);
        }
        tracks_[killer].kills.push_back(t);
        tracks_[victim].deaths.push_back(t);
        tracks_[victim].death_spans.push_back({t, respawn_seconds(t)});
        dead_until[victim] = t + respawn_seconds(t);
        add(t, {{"EventName", "ChampionKill"}, {"EventTime", t}, {"KillerName", game_name(killer)},
                {"VictimName", game_name(victim)}, {"Assisters", std::move(names)}});
        // Only kills by champions come through here, so a death to a turret or minion does not use
        // up first blood. The extra 0.001 s sorts it after its kill.
        if (!first_blood) {
            first_blood = true;
            add(t + 0.001, {{"EventName", "FirstBlood"}, {"EventTime", t + 0.001}, {"Recipient", game_name(killer)}});
        }
    };
    // A champion killed by something that is no champion: the killer's name is the object's.
    auto death_by = [&](double t, std::size_t victim, std::string killer_name) {
        tracks_[victim].deaths.push_back(t);
        tracks_[victim].death_spans.push_back({t, respawn_seconds(t)});
        dead_until[victim] = t + respawn_seconds(t);
        add(t, {{"EventName", "ChampionKill"}, {"EventTime", t}, {"KillerName", std::move(killer_name)},
                {"VictimName", game_name(victim)}, {"Assisters", json::array()}});
    };
    // Living teammates of the killer join by chance, the jungler and support more often. With
    // everyone alive, a mid laner's kill has 2 * 0.55 + 2 * 0.3 = 1.7 helpers on average.
    auto helpers = [&](std::size_t killer, double t) {
        std::vector<std::size_t> out;
        const std::size_t base = on_order(killer) ? 0 : team_size;
        for (std::size_t p = base; p < base + team_size; ++p) {
            const double p_help = (p % team_size == 1 || p % team_size == 4) ? 0.55 : 0.3;
            if (p != killer && alive(p, t) && dice.chance(p_help)) out.push_back(p);
        }
        return out;
    };
    auto pick_alive = [&](bool order, double t) -> std::optional<std::size_t> {
        std::vector<std::size_t> candidates;
        const std::size_t base = order ? 0 : team_size;
        for (std::size_t p = base; p < base + team_size; ++p) {
            if (alive(p, t)) candidates.push_back(p);
        }
        // A side that is entirely dead gives nullopt, and the caller skips the fight or ends the
        // streak.
        if (candidates.empty()) return std::nullopt;
        return candidates[dice.index(candidates.size())];
    };
    // Every enemy still standing falls, one every few seconds; then the side that won aces.
    auto team_fight = [&](double t, bool winners_order, std::size_t carry) {
        int streak = 0;
        std::size_t last_killer = carry;
        for (std::size_t v = winners_order ? team_size : 0; v < (winners_order ? 2 * team_size : team_size); ++v) {
            if (!alive(v, t)) continue;
            // The carry takes kills until the streak reaches 3, then a random living teammate or
            // the carry again. With five enemies standing, the carry gets three, with Multikill 2
            // and 3; if a teammate takes the fourth, the streak restarts at 1 and the fifth
            // returns to the carry.
            std::size_t killer = streak < 3 && alive(carry, t) ? carry : pick_alive(winners_order, t).value_or(carry);
            kill(t, killer, v, helpers(killer, t));
            streak = killer == last_killer ? streak + 1 : 1;
            last_killer = killer;
            if (streak >= 2) {
                // The 0.01 s puts this after the kill and also after a FirstBlood, which comes
                // 0.001 s after it.
                add(t + 0.01, {{"EventName", "Multikill"}, {"EventTime", t + 0.01},
                               {"KillerName", game_name(killer)}, {"KillStreak", streak}});
            }
            t += dice.real(1.5, 4.0);
        }
        add(t, {{"EventName", "Ace"}, {"EventTime", t}, {"Acer", game_name(last_killer)},
                {"AcingTeam", winners_order ? "ORDER" : "CHAOS"}});
    };

    add(0.04, {{"EventName", "GameStart"}, {"EventTime", 0.04}});
    add(65.0, {{"EventName", "MinionsSpawning"}, {"EventTime", 65.0}});

    // Scripted moments, as fractions of a 30-minute match.
    const double scale = end / 1800.0;
    const std::array<std::pair<double, const char*>, 5> dragons{
        {{300, "Fire"}, {630, "Water"}, {960, "Earth"}, {1290, "Air"}, {1620, "Elder"}}};
    for (const auto& [t, type] : dragons) {
        const bool order = dice.chance(0.6);
        // Comparing doubles with == is exact here, since t is the very literal from the table.
        const bool stolen = t == 1290;  // one smite steal per match
        add(t * scale, {{"EventName", "DragonKill"}, {"EventTime", t * scale},
                        {"KillerName", game_name(order ? 1 : team_size + 1)}, {"DragonType", type},
                        {"Stolen", stolen ? "True" : "False"}});
    }
    // Void grubs, two camps of three; one of the second camp is stolen.
    for (int grub = 0; grub < 6; ++grub) {
        // In a 1800 s match the camps fall at 370, 372.5 and 375 s and at 650, 652.5 and 655 s.
        // The scale moves the camps but not the 2.5 s between grubs.
        const double t = (grub < 3 ? 370.0 : 650.0) * scale + 2.5 * (grub % 3);
        const bool stolen = grub == 5;
        add(t, {{"EventName", "HordeKill"}, {"EventTime", t},
                {"KillerName", game_name(grub < 3 || stolen ? 1 : team_size + 1)}, {"Stolen", stolen ? "True" : "False"},
                {"Assisters", json::array()}});
    }
    for (double t : {480.0, 840.0}) {
        const bool order = dice.chance(0.5);
        add(t * scale, {{"EventName", "HeraldKill"}, {"EventTime", t * scale},
                        {"KillerName", game_name(order ? 1 : team_size + 1)}, {"Stolen", "False"}});
    }
    for (double t : {1260.0, 1560.0}) {
        add(t * scale, {{"EventName", "BaronKill"}, {"EventTime", t * scale}, {"KillerName", game_name(1)},
                        {"Stolen", "False"}});
    }
    int turret_serial = 0;
    for (double t : {690.0, 760.0, 820.0, 905.0, 1010.0, 1120.0, 1180.0, 1330.0, 1410.0, 1500.0, 1580.0, 1650.0}) {
        const bool by_order = dice.chance(0.7);
        const int lane = static_cast<int>(dice.index(3));
        // Four turrets per tier: serials 0 to 3 give 1, 4 to 7 give 2, 8 to 11 give 3. The
        // turret's name carries the side that loses it, hence !by_order.
        const int tier = 1 + turret_serial / 4;
        std::string turret = "Turret_T" + std::string(side_name(!by_order)) + "_L" + std::to_string(lane) + "_P" +
                             std::to_string(tier) + "_" + std::to_string(2760345018 + 7919 * turret_serial) + "_1";
        std::string killer = dice.chance(0.25)
                                 ? std::string("Minion_T") + (by_order ? "100" : "200") + "L" + std::to_string(lane) +
                                       "S" + std::to_string(10 + turret_serial) + "N0" + std::to_string(300 + turret_serial)
                                 : game_name((by_order ? 0 : team_size) + dice.index(team_size));
        // Must come before the TurretKilled event below, which moves killer away. The sort still
        // places it second, by its later time.
        if (turret_serial == 0) {
            add(t * scale + 0.001, {{"EventName", "FirstBrick"}, {"EventTime", t * scale + 0.001}, {"KillerName", killer}});
        }
        add(t * scale, {{"EventName", "TurretKilled"}, {"EventTime", t * scale}, {"KillerName", std::move(killer)},
                        {"TurretKilled", std::move(turret)}, {"Assisters", json::array()}});
        ++turret_serial;
    }
    add(1600.0 * scale, {{"EventName", "InhibKilled"}, {"EventTime", 1600.0 * scale}, {"KillerName", game_name(3)},
                         {"InhibKilled", "Barracks_T2_L1"}, {"Assisters", json::array()}});
    add(1690.0 * scale, {{"EventName", "InhibKilled"}, {"EventTime", 1690.0 * scale}, {"KillerName", game_name(0)},
                         {"InhibKilled", "Barracks_T2_C1"}, {"Assisters", json::array()}});
    // An inhibitor of ORDER's that comes back: the game announces it shortly before, and
    // respawns it 300 s of game time after it fell, whatever the demo's time scale.
    const double inhib_down = 1000.0 * scale;
    add(inhib_down, {{"EventName", "InhibKilled"}, {"EventTime", inhib_down}, {"KillerName", game_name(8)},
                     {"InhibKilled", "Barracks_T1_R1"}, {"Assisters", json::array()}});
    // The 270 and 300 s are not scaled. In a 450 s match the inhibitor falls at 250 s, and both
    // later events, at 520 and 550 s, are dropped by add().
    add(inhib_down + 270.0, {{"EventName", "InhibRespawningSoon"}, {"EventTime", inhib_down + 270.0},
                             {"InhibRespawningSoon", "Barracks_T1_R1"}});
    add(inhib_down + 300.0, {{"EventName", "InhibRespawned"}, {"EventTime", inhib_down + 300.0},
                             {"InhibRespawned", "Barracks_T1_R1"}});

    // Fights, in time order so that only living champions take part.
    const double chaos_ace = 0.45 * end;
    const double order_ace = 0.8 * end;
    bool chaos_ace_done = false;
    bool order_ace_done = false;
    // Steps of at least 20 s keep fights apart: a kill streak ends within 12 s and a team fight's
    // last kill comes within 16 s. Matches of 165 s or less get no fights at all.
    for (double t = 150.0 + dice.real(0, 60); t < end - 15.0; t += dice.real(20.0, 80.0)) {
        // Runs at the first step at or past 45 % of the match, for example 810 s of 1800, and the
        // flag keeps it to one. The team fight works on its own copy of t, and continue still
        // advances the loop's.
        if (!chaos_ace_done && t >= chaos_ace) {
            team_fight(t, false, team_size + 2);
            chaos_ace_done = true;
            continue;
        }
        if (!order_ace_done && t >= order_ace) {
            team_fight(t, true, active_roster_index);
            order_ace_done = true;
            continue;
        }
        const bool order_wins = dice.chance(0.55);
        const auto victim = pick_alive(!order_wins, t);
        if (!victim) continue;
        // One draw decides the kind of death: below 0.08 a turret, up to 0.13 a minion, otherwise
        // a champion, and above 0.88 the killer goes on to a second and perhaps a third kill.
        const double kind = dice.real(0.0, 1.0);
        if (kind < 0.08) {
            const int lane = static_cast<int>(dice.index(3));
            death_by(t, *victim, "Turret_T" + std::string(side_name(order_wins)) + "_L" + std::to_string(lane) +
                                     "_P3_" + std::to_string(1234567890 + static_cast<int>(t)) + "_0");
            continue;
        }
        if (kind < 0.13) {
            // The remainder keeps the number at three digits, 100 to 999: at 1234 s it is 100 +
            // 334 = 434.
            death_by(t, *victim, std::string("Minion_T") + (order_wins ? "100" : "200") + "L1S03N0" +
                                     std::to_string(100 + static_cast<int>(t) % 900));
            continue;
        }
        const auto killer = pick_alive(order_wins, t);
        if (!killer) continue;
        kill(t, *killer, *victim, helpers(*killer, t));
        if (kind > 0.88) {  // the killer keeps going
            double u = t;
            for (int streak = 2; streak <= 3; ++streak) {
                u += dice.real(2.0, 6.0);
                // Picks at the later time u, so the champions just killed are left out while they
                // are still down.
                const auto next = pick_alive(!order_wins, u);
                if (!next || !alive(*killer, u)) break;
                kill(u, *killer, *next, helpers(*killer, u));
                add(u + 0.01, {{"EventName", "Multikill"}, {"EventTime", u + 0.01},
                               {"KillerName", game_name(*killer)}, {"KillStreak", streak}});
                if (!dice.chance(0.35)) break;
            }
        }
    }
    // The nexus falls at the very end: the only event at the match's last instant.
    pending.push_back({end, {{"EventName", "GameEnd"}, {"EventTime", end}, {"Result", "Win"}}});

    // Stable, so events with equal times keep the order they were added in. Numbering after the
    // sort makes EventID rise with time, and what answer() returns starts at 0 without gaps.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.time < b.time; });
    events_.reserve(pending.size());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        json event = std::move(pending[i].event);
        event["EventID"] = i;
        events_.push_back(std::move(event));
    }
    // count_until() searches these lists by halving, which is only right when they are sorted.
    for (Track& track : tracks_) {
        std::sort(track.kills.begin(), track.kills.end());
        std::sort(track.deaths.begin(), track.deaths.end());
        std::sort(track.assists.begin(), track.assists.end());
    }

    // Creep score: a little each 10 s step while alive and the waves are up.
    const auto steps = static_cast<std::size_t>(std::ceil(end / cs_step_seconds)) + 1;
    for (std::size_t p = 0; p < tracks_.size(); ++p) {
        Track& track = tracks_[p];
        const double skill = dice.real(0.85, 1.1);
        double total = 0.0;
        track.cs_steps.reserve(steps);
        for (std::size_t i = 0; i < steps; ++i) {
            const double step_end = static_cast<double>(i + 1) * cs_step_seconds;
            // Any overlap with the 10 s step counts as dead for all of it. A death at 95 s lasts
            // about 9.7 s, to 104.7, so the steps 90-100 and 100-110 both earn nothing.
            const bool dead = std::any_of(track.death_spans.begin(), track.death_spans.end(), [&](const Death& d) {
                return d.time < step_end && d.time + d.respawn > step_end - cs_step_seconds;
            });
            if (step_end > minions_arrive && !dead) {
                // Dividing by 6 turns a rate per minute into one per 10 s step: 8.6 becomes about
                // 1.43 before skill and luck. total keeps its fractions and only the stored copy
                // is cut, so small gains still add up.
                total += cs_per_minute[p % team_size] * skill / 6.0 * dice.real(0.5, 1.5);
            }
            track.cs_steps.push_back(static_cast<std::int64_t>(total));
        }
    }
}

std::int64_t DemoMatch::exact_creep_score_at(const Track& track, double game_time) const {
    const double t = std::min(game_time, options_.length_seconds);
    // Entry i holds the score at the end of step i, so 95 s gives step 9 and reads entry 8, the
    // score at 90 s. Before 10 s there is no finished step, and 0 is returned rather than indexing
    // at -1.
    const auto step = static_cast<std::size_t>(std::max(0.0, t) / cs_step_seconds);
    if (step == 0 || track.cs_steps.empty()) return 0;
    return track.cs_steps[std::min(step, track.cs_steps.size()) - 1];
}

// The API reports creep score in steps of 10.
std::int64_t DemoMatch::creep_score_at(const Track& track, double game_time) const {
    // Integer division cuts the last digit: 137 becomes 130.
    return exact_creep_score_at(track, game_time) / 10 * 10;
}

// The count before rounding, which can be up to 9 above the creepScore in answer() for the same
// moment.
std::int64_t DemoMatch::active_true_cs(double game_time) const {
    return exact_creep_score_at(tracks_[active_roster_index], game_time);
}

json DemoMatch::answer(double game_time) const {
    // Past the end, the final state is reported for good, GameEnd included. Below 1 s the match
    // counts as loading: no items or events yet, although GameStart is at 0.04 s.
    const double t = std::min(game_time, options_.length_seconds);
    const bool loading = t < 1.0;

    json players = json::array();
    for (std::size_t p = 0; p < match_roster.size(); ++p) {
        const RosterEntry& entry = match_roster[p];
        const Track& track = tracks_[p];
        double respawn = 0.0;
        for (const Death& d : track.death_spans) {
            // The time left until respawn, or 0 when alive: a death at 600 s with 19 s to wait
            // shows 9 at 610 s and 0 at 619 s.
            if (d.time <= t && t < d.time + d.respawn) respawn = d.time + d.respawn - t;
        }
        json items = json::array();
        // One more item every 300 s, with the sixth and last at 1500 s.
        const int item_count = loading ? 0 : std::min(6, 1 + static_cast<int>(t / 300.0));
        for (int slot = 0; slot < item_count; ++slot) {
            // Slots add at most 35, less than the 100 between players, so no two items share an
            // id: player 2, slot 3 gives 1221.
            const int id = 1000 + static_cast<int>(p) * 100 + slot * 7;
            items.push_back({{"canUse", false}, {"consumable", false}, {"count", 1},
                             {"displayName", "Item " + std::to_string(id)}, {"itemID", id},
                             {"price", 300 + 125 * slot}, {"slot", slot}});
        }
        players.push_back({
            {"championName", entry.champion},
            {"isBot", false},
            {"isDead", respawn > 0.0},
            {"items", std::move(items)},
            {"level", level_at(p, t)},
            {"position", entry.position},
            {"respawnTimer", respawn},
            {"riotId", riot_id(p)},
            {"riotIdGameName", entry.game_name},
            {"riotIdTagLine", entry.tag_line},
            {"scores",
             {{"assists", count_until(track.assists, t)},
              {"creepScore", creep_score_at(track, t)},
              {"deaths", count_until(track.deaths, t)},
              {"kills", count_until(track.kills, t)},
              {"wardScore", loading ? 0.0 : std::floor(t / 60.0 * (p % team_size == 4 ? 1.6 : 0.5) * 10.0) / 10.0}}},
            {"skinID", 0},
            {"summonerName", riot_id(p)},
            {"team", entry.team},
        });
    }

    json events = json::array();
    if (!loading) {
        for (const json& event : events_) {
            // The events are sorted, so the first one still to come ends the loop.
            if (event["EventTime"].get<double>() > t) break;
            events.push_back(event);
        }
    }

    const std::size_t me = active_roster_index;
    // Gold rises by 2.1 a second and wraps at 3400, as if spent: at 1500 s, 500 + 3150 = 3650
    // becomes 250.
    json active = {
        {"championStats", {{"currentHealth", 612.0}, {"maxHealth", 612.0 + 95.0 * static_cast<double>(level_at(me, t))}}},
        {"currentGold", loading ? 500.0 : std::fmod(500.0 + t * 2.1, 3400.0)},
        {"level", level_at(me, t)},
        {"riotId", riot_id(me)},
        {"riotIdGameName", match_roster[me].game_name},
        {"riotIdTagLine", match_roster[me].tag_line},
        {"summonerName", riot_id(me)},
        {"teamRelativeColors", true},
    };
    return {
        {"activePlayer", std::move(active)},
        {"allPlayers", std::move(players)},
        {"events", {{"Events", std::move(events)}}},
        {"gameData", {{"gameMode", "CLASSIC"}, {"gameTime", t}, {"mapName", "Map11"}, {"mapNumber", 11},
                      {"mapTerrain", "Default"}}},
    };
}

}  // namespace lanewatch::demo
