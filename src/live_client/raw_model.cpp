/*
 * Copies a parsed answer into plain raw structs, checking the JSON type of each value on the way.
 * The document is read section by section, and the helpers report by bool: false means a wrong
 * type or a missing required key, and it ends the whole read. A missing optional key leaves its
 * field as it was, so the structs' own defaults show through. A few keys are read leniently
 * instead, where an unusable value counts as absent and costs nothing else.
 */
#include "live_client/raw_model.hpp"

#include <limits>
#include <string_view>
#include <utility>

namespace lanewatch {
namespace {

using json = nlohmann::json;

// Types are checked before every get<>() so a bad document costs no exception.

const json* member(const json& object, std::string_view key) {
    // The result points into the document, so it is good only while that lives unchanged. A null
    // pointer means the key is missing; a key holding JSON null still gives a pointer, and each
    // reader decides what null means.
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Both integer types have to be handled, since the JSON reader stores 5 as unsigned and -5 as
// signed. On failure out is left alone.
bool to_integer(const json& value, std::int64_t& out) {
    if (value.type() == json::value_t::number_integer) {
        out = value.get<std::int64_t>();
        return true;
    }
    if (value.type() == json::value_t::number_unsigned) {
        const auto u = value.get<std::uint64_t>();
        // 9223372036854775808 is one too many for the signed type and fails here instead of
        // wrapping to a negative number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        out = static_cast<std::int64_t>(u);
        return true;
    }
    return false;  // floats (3.0 included), strings, null, ...
}

// "text": a string; missing keeps the default, null or anything else fails.
bool read_text(const json& object, std::string_view key, std::string& out) {
    const json* value = member(object, key);
    if (value == nullptr) return true;
    if (!value->is_string()) return false;
    out = value->get_ref<const std::string&>();
    return true;
}

// Unlike read_text, a missing key fails here as well as null or another type.
bool read_required_text(const json& object, std::string_view key, std::string& out) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return false;
    out = value->get_ref<const std::string&>();
    return true;
}

// "text or null": missing and null both mean absent.
bool read_optional_text(const json& object, std::string_view key, std::optional<std::string>& out) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) return true;
    if (!value->is_string()) return false;
    out = value->get_ref<const std::string&>();
    return true;
}

// A missing key keeps the default, but null fails, because to_integer takes integers only.
bool read_integer(const json& object, std::string_view key, std::int64_t& out) {
    const json* value = member(object, key);
    if (value == nullptr) return true;
    return to_integer(*value, out);
}

bool read_optional_integer(const json& object, std::string_view key, std::optional<std::int64_t>& out) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) return true;
    // Read into a local first, so out becomes present only once the value has proved usable.
    std::int64_t number = 0;
    if (!to_integer(*value, number)) return false;
    out = number;
    return true;
}

// Integers count as numbers here: 5 and 5.0 both give 5.0.
bool read_required_number(const json& object, std::string_view key, double& out) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_number()) return false;
    out = value->get<double>();
    return true;
}

// Only true and false pass; 0, 1 and "true" fail.
bool read_bool(const json& object, std::string_view key, bool& out) {
    const json* value = member(object, key);
    if (value == nullptr) return true;
    if (!value->is_boolean()) return false;
    out = value->get<bool>();
    return true;
}

// Lenient reads never fail: a value of another type is taken as absent.
void read_lenient_text(const json& object, std::string_view key, std::optional<std::string>& out) {
    const json* value = member(object, key);
    if (value != nullptr && value->is_string()) out = value->get_ref<const std::string&>();
}

void read_lenient_number(const json& object, std::string_view key, double& out) {
    const json* value = member(object, key);
    if (value != nullptr && value->is_number()) out = value->get<double>();
}

// An empty array gives a present but empty list, which differs from absent. One item that is not a
// string fails the whole list, and out is set only after the last item has passed.
bool read_optional_text_list(const json& object, std::string_view key,
                             std::optional<std::vector<std::string>>& out) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) return true;
    if (!value->is_array()) return false;
    std::vector<std::string> list;
    list.reserve(value->size());
    for (const json& item : *value) {
        if (!item.is_string()) return false;
        list.push_back(item.get_ref<const std::string&>());
    }
    out = std::move(list);
    return true;
}

// The chain stops at the first failure and may leave out half filled; that does no harm because
// the caller then drops everything. A null player fails the object check.
bool read_active_player(const json& value, RawActivePlayer& out) {
    return value.is_object() && read_optional_text(value, "riotIdGameName", out.riot_id_game_name) &&
           read_optional_text(value, "riotIdTagLine", out.riot_id_tag_line) &&
           read_optional_text(value, "summonerName", out.summoner_name);
}

// Without "scores" the counts keep their defaults, and so does each count missing inside it. A
// "scores" that is null fails.
bool read_scores(const json& object, RawScores& out) {
    const json* value = member(object, "scores");
    if (value == nullptr) return true;
    return value->is_object() && read_integer(*value, "kills", out.kills) &&
           read_integer(*value, "deaths", out.deaths) && read_integer(*value, "assists", out.assists) &&
           read_integer(*value, "creepScore", out.creep_score);
}

bool read_player(const json& value, RawPlayer& out) {
    if (!value.is_object()) return false;
    // Stands outside the chain below because it cannot fail: a timer of the wrong type keeps the
    // default and the player is still read.
    read_lenient_number(value, "respawnTimer", out.respawn_timer);
    return read_optional_text(value, "riotIdGameName", out.riot_id_game_name) &&
           read_optional_text(value, "riotIdTagLine", out.riot_id_tag_line) &&
           read_optional_text(value, "summonerName", out.summoner_name) &&
           read_text(value, "championName", out.champion_name) && read_text(value, "position", out.position) &&
           read_text(value, "team", out.team) && read_integer(value, "level", out.level) &&
           read_scores(value, out.scores) && read_bool(value, "isDead", out.is_dead);
}

// Only the events that carry them are searched for these keys: most events of an answer
// are kills, and every lookup is a walk down the object's members.
void read_lenient_event_keys(const json& value, RawEvent& out) {
    // A view of the name already stored in out, so event_name must be filled before this call and
    // stay unchanged during it.
    const std::string_view name = out.event_name;
    if (name == "FirstBlood") {
        read_lenient_text(value, "Recipient", out.recipient);
    } else if (name == "DragonKill" || name == "BaronKill" || name == "HeraldKill" || name == "HordeKill") {
        // Taken as text, so a JSON true or false here counts as absent.
        read_lenient_text(value, "Stolen", out.stolen);
    } else if (name == "InhibKilled") {
        read_lenient_text(value, "InhibKilled", out.inhib_killed);
    } else if (name == "InhibRespawningSoon") {
        read_lenient_text(value, "InhibRespawningSoon", out.inhib_respawning_soon);
    } else if (name == "InhibRespawned") {
        read_lenient_text(value, "InhibRespawned", out.inhib_respawned);
    }
}

// EventName comes first because it decides which lenient keys are looked up. The keys in the chain
// below are tried for every event whatever its name, and those missing stay absent.
bool read_event(const json& value, RawEvent& out) {
    if (!value.is_object() || !read_required_text(value, "EventName", out.event_name)) return false;
    read_lenient_event_keys(value, out);
    return read_required_number(value, "EventTime", out.event_time) &&
           read_optional_text(value, "KillerName", out.killer_name) &&
           read_optional_text(value, "VictimName", out.victim_name) &&
           read_optional_text_list(value, "Assisters", out.assisters) &&
           read_optional_text(value, "DragonType", out.dragon_type) &&
           read_optional_text(value, "TurretKilled", out.turret_killed) &&
           read_optional_integer(value, "KillStreak", out.kill_streak) &&
           read_optional_text(value, "AcingTeam", out.acing_team) &&
           read_optional_text(value, "Result", out.result);
}

bool read_players(const json& document, std::vector<RawPlayer>& out) {
    const json* value = member(document, "allPlayers");
    if (value == nullptr) return true;
    if (!value->is_array()) return false;
    // Makes default players to be filled in place, so they keep the order of the answer. A single
    // bad player fails the whole list.
    out.resize(value->size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!read_player((*value)[i], out[i])) return false;
    }
    return true;
}

// The list sits two levels down, as in {"events":{"Events":[...]}}. Either key may be missing,
// which means no events, but a value of the wrong type at either level fails.
bool read_events(const json& document, std::vector<RawEvent>& out) {
    const json* holder = member(document, "events");
    if (holder == nullptr) return true;
    if (!holder->is_object()) return false;
    const json* list = member(*holder, "Events");
    if (list == nullptr) return true;
    if (!list->is_array()) return false;
    out.resize(list->size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!read_event((*list)[i], out[i])) return false;
    }
    return true;
}

// Required, unlike the player and event lists: without gameData or a numeric gameTime there is no
// answer. gameMode may be missing or null.
bool read_game_data(const json& document, RawGameData& out) {
    const json* value = member(document, "gameData");
    if (value == nullptr || !value->is_object() || !read_required_number(*value, "gameTime", out.game_time) ||
        !read_optional_text(*value, "gameMode", out.game_mode)) {
        return false;
    }
    // Only the match history keeps the map; an odd value there costs it the map, not the answer.
    if (const json* map = member(*value, "mapNumber")) {
        std::int64_t number = 0;
        // 11 sets the map; null, 11.0 or "11" leave it unset and the read goes on.
        if (to_integer(*map, number)) out.map_number = number;
    }
    return true;
}

}  // namespace

// Gives a result only when all four sections pass. The parts are gathered in a local that is
// dropped on failure, so a caller never sees a half-read answer.
std::optional<RawLiveData> read_raw_live_data(const nlohmann::json& document) {
    if (!document.is_object()) return std::nullopt;
    RawLiveData data;
    const json* active = member(document, "activePlayer");
    if (active == nullptr || !read_active_player(*active, data.active_player)) return std::nullopt;
    if (!read_players(document, data.all_players)) return std::nullopt;
    if (!read_events(document, data.events)) return std::nullopt;
    if (!read_game_data(document, data.game_data)) return std::nullopt;
    return data;
}

}  // namespace lanewatch
