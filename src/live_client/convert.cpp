/*
 * Turns a Live Client API answer into the program's own LiveState. convert_live() first reads the
 * JSON into a raw model and gives up if that fails or the active player has no name; other
 * optional values that are absent get defaults. Texts are then moved out of the raw model, which
 * is local to the call, so the caller's document stays whole and can still be passed on.
 */
#include "live_client/convert.hpp"

#include <string_view>
#include <utility>

#include "live_client/raw_model.hpp"
#include "support/text.hpp"

namespace lanewatch {
namespace {

// Empties the raw field it reads, so a field can be taken only once.
std::string text_or_empty(std::optional<std::string>& text) {
    return text ? std::move(*text) : std::string();
}

// The game writes the flag as text.
bool stolen(const RawEvent& raw) { return raw.stolen && ascii_iequals(*raw.stolen, "True"); }

// Each known event name picks its own event type, and absent texts become empty. `name` is a view
// into raw.event_name, so that string must stay in place until the comparisons are over; only the
// last return moves it, to keep an unknown event under its own name.
GameEvent convert_event(RawEvent& raw) {
    const double time = raw.event_time;
    const std::string_view name = raw.event_name;
    if (name == "ChampionKill") {
        return events::ChampionKill{time, text_or_empty(raw.killer_name), text_or_empty(raw.victim_name),
                                    raw.assisters ? std::move(*raw.assisters) : std::vector<std::string>{}};
    }
    if (name == "DragonKill") {
        return events::DragonKill{time, text_or_empty(raw.killer_name), text_or_empty(raw.dragon_type), stolen(raw)};
    }
    if (name == "BaronKill") return events::BaronKill{time, text_or_empty(raw.killer_name), stolen(raw)};
    if (name == "HeraldKill") return events::HeraldKill{time, text_or_empty(raw.killer_name), stolen(raw)};
    if (name == "TurretKilled") {
        return events::TurretKilled{time, text_or_empty(raw.killer_name), text_or_empty(raw.turret_killed)};
    }
    if (name == "InhibKilled") return events::InhibKilled{time, text_or_empty(raw.killer_name), text_or_empty(raw.inhib_killed)};
    // A multikill without a streak is kept, with 0 as its count.
    if (name == "Multikill") return events::Multikill{time, text_or_empty(raw.killer_name), raw.kill_streak.value_or(0)};
    if (name == "Ace") return events::Ace{time, text_or_empty(raw.acing_team)};
    if (name == "GameStart") return events::GameStart{time};
    if (name == "GameEnd") return events::GameEnd{time, text_or_empty(raw.result)};
    if (name == "FirstBlood") return events::FirstBlood{time, text_or_empty(raw.recipient)};
    if (name == "FirstBrick") return events::FirstBrick{time, text_or_empty(raw.killer_name)};
    if (name == "InhibRespawningSoon") return events::InhibRespawningSoon{time, text_or_empty(raw.inhib_respawning_soon)};
    if (name == "InhibRespawned") return events::InhibRespawned{time, text_or_empty(raw.inhib_respawned)};
    if (name == "HordeKill") return events::HordeKill{time, text_or_empty(raw.killer_name), stolen(raw)};
    return events::Other{time, std::move(raw.event_name)};
}

GamePhase phase_of(const RawGameData& game) {
    if (!game.game_mode) return GamePhase::Unknown;
    return game.game_time < 1.0 ? GamePhase::Loading : GamePhase::InProgress;
}

}  // namespace

std::optional<LiveState> convert_live(const nlohmann::json& document) {
    auto raw = read_raw_live_data(document);
    if (!raw) return std::nullopt;

    const RawActivePlayer& active = raw->active_player;
    auto active_name = display_name(active.riot_id_game_name, active.riot_id_tag_line, active.summoner_name);
    // The name is what finds the active player in the list below, so an answer without it is
    // refused. Other players without a name are kept with an empty one.
    if (!active_name) return std::nullopt;

    LiveState state;
    state.active_name = std::move(*active_name);

    state.players.reserve(raw->all_players.size());
    for (RawPlayer& p : raw->all_players) {
        LivePlayer player;
        // Built by the same function as active_name, so the two can be compared directly. If no
        // player matches, active_cs keeps its initial value.
        player.name = display_name(p.riot_id_game_name, p.riot_id_tag_line, p.summoner_name).value_or("");
        // A later player with the same name wins: the last match is the one reported.
        if (player.name == state.active_name) state.active_cs = p.scores.creep_score;
        player.champion_name = std::move(p.champion_name);
        player.position = std::move(p.position);
        player.team = std::move(p.team);
        player.level = p.level;
        player.kills = p.scores.kills;
        player.deaths = p.scores.deaths;
        player.assists = p.scores.assists;
        player.creep_score = p.scores.creep_score;
        player.is_dead = p.is_dead;
        player.respawn_timer = p.respawn_timer;
        state.players.push_back(std::move(player));
    }

    state.events.reserve(raw->events.size());
    // The events keep the order of the answer; each raw event is used up by its conversion.
    for (RawEvent& e : raw->events) state.events.push_back(convert_event(e));

    state.game_time = raw->game_data.game_time;
    state.phase = phase_of(raw->game_data);
    // An absent mode becomes empty text here; that it was absent shows in the phase, which is then
    // Unknown.
    state.game_mode = raw->game_data.game_mode.value_or("");
    state.map_number = raw->game_data.map_number;
    return state;
}

}  // namespace lanewatch
