#pragma once
// The Live Client Data API answer as the game client writes it, read from the parsed tree.
// Reading is all-or-nothing: one value of the wrong type anywhere gives nothing. The keys
// marked "lenient" were read later than the rest; a value of another type there counts as
// absent, so an answer (or a saved snapshot) that read before still reads.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lanewatch {

struct RawActivePlayer {
    std::optional<std::string> riot_id_game_name;
    std::optional<std::string> riot_id_tag_line;
    std::optional<std::string> summoner_name;
};

struct RawScores {
    std::int64_t kills = 0;
    std::int64_t deaths = 0;
    std::int64_t assists = 0;
    std::int64_t creep_score = 0;
};

struct RawPlayer {
    std::optional<std::string> riot_id_game_name;
    std::optional<std::string> riot_id_tag_line;
    std::optional<std::string> summoner_name;
    std::string champion_name;
    std::string position;
    std::string team;
    std::int64_t level = 0;
    RawScores scores;
    bool is_dead = false;
    double respawn_timer = 0.0;  // lenient
};

struct RawEvent {
    double event_time = 0.0;
    std::string event_name;
    std::optional<std::string> killer_name;
    std::optional<std::string> victim_name;
    std::optional<std::vector<std::string>> assisters;
    std::optional<std::string> dragon_type;
    std::optional<std::string> turret_killed;
    std::optional<std::int64_t> kill_streak;
    std::optional<std::string> acing_team;
    std::optional<std::string> result;
    // Lenient, all of them, and read only for the events named.
    std::optional<std::string> recipient;              // FirstBlood
    std::optional<std::string> stolen;                 // Dragon-, Baron-, Herald-, HordeKill: "True" / "False"
    std::optional<std::string> inhib_killed;           // InhibKilled: the inhibitor's object name
    std::optional<std::string> inhib_respawning_soon;  // InhibRespawningSoon: the same
    std::optional<std::string> inhib_respawned;        // InhibRespawned: the same
};

struct RawGameData {
    double game_time = 0.0;
    std::optional<std::string> game_mode;
    std::optional<std::int64_t> map_number;  // an integer when the answer has one, else nothing
};

struct RawLiveData {
    RawActivePlayer active_player;
    std::vector<RawPlayer> all_players;
    std::vector<RawEvent> events;  // events.Events
    RawGameData game_data;
};

// Nothing when the document does not fit the shape above (wrong type, missing required key).
std::optional<RawLiveData> read_raw_live_data(const nlohmann::json& document);

}  // namespace lanewatch
