#pragma once
// The program's snapshot of one Live Client Data API answer.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lanewatch {

enum class GamePhase : std::uint8_t {
    Unknown = 0,     // gameData.gameMode absent
    Loading = 1,     // gameMode present, gameTime below 1.0
    InProgress = 2,  // gameMode present, gameTime at least 1.0
};

struct LivePlayer {
    std::string name;  // display name; "" when the player has none
    std::string champion_name;
    std::string position;  // as received, e.g. "TOP", "UTILITY", ""
    std::string team;      // as received, e.g. "ORDER", "CHAOS"
    std::int64_t level = 0;
    std::int64_t kills = 0;
    std::int64_t deaths = 0;
    std::int64_t assists = 0;
    std::int64_t creep_score = 0;
    bool is_dead = false;
    double respawn_timer = 0.0;  // seconds until the player respawns, as of the answer

    friend bool operator==(const LivePlayer&, const LivePlayer&) = default;
};

namespace events {
struct ChampionKill { double time = 0; std::string killer; std::string victim; std::vector<std::string> assisters; friend bool operator==(const ChampionKill&, const ChampionKill&) = default; };
struct DragonKill { double time = 0; std::string killer; std::string dragon_type; bool stolen = false; friend bool operator==(const DragonKill&, const DragonKill&) = default; };
struct BaronKill { double time = 0; std::string killer; bool stolen = false; friend bool operator==(const BaronKill&, const BaronKill&) = default; };
struct HeraldKill { double time = 0; std::string killer; bool stolen = false; friend bool operator==(const HeraldKill&, const HeraldKill&) = default; };
struct TurretKilled { double time = 0; std::string killer; std::string turret; friend bool operator==(const TurretKilled&, const TurretKilled&) = default; };
struct InhibKilled { double time = 0; std::string killer; std::string inhib{}; friend bool operator==(const InhibKilled&, const InhibKilled&) = default; };
struct Multikill { double time = 0; std::string killer; std::int64_t streak = 0; friend bool operator==(const Multikill&, const Multikill&) = default; };
struct Ace { double time = 0; std::string acing_team; friend bool operator==(const Ace&, const Ace&) = default; };
struct GameStart { double time = 0; friend bool operator==(const GameStart&, const GameStart&) = default; };
struct GameEnd { double time = 0; std::string result; friend bool operator==(const GameEnd&, const GameEnd&) = default; };
struct FirstBlood { double time = 0; std::string recipient{}; friend bool operator==(const FirstBlood&, const FirstBlood&) = default; };
struct FirstBrick { double time = 0; std::string killer{}; friend bool operator==(const FirstBrick&, const FirstBrick&) = default; };
struct InhibRespawningSoon { double time = 0; std::string inhib{}; friend bool operator==(const InhibRespawningSoon&, const InhibRespawningSoon&) = default; };
struct InhibRespawned { double time = 0; std::string inhib{}; friend bool operator==(const InhibRespawned&, const InhibRespawned&) = default; };
struct HordeKill { double time = 0; std::string killer{}; bool stolen = false; friend bool operator==(const HordeKill&, const HordeKill&) = default; };
struct Other { double time = 0; std::string name; friend bool operator==(const Other&, const Other&) = default; };
}  // namespace events

// One match event, chosen by its EventName (exact, case-sensitive).
using GameEvent = std::variant<events::ChampionKill, events::DragonKill, events::BaronKill, events::HeraldKill,
                               events::TurretKilled, events::InhibKilled, events::Multikill, events::Ace,
                               events::GameStart, events::GameEnd, events::FirstBlood, events::FirstBrick,
                               events::InhibRespawningSoon, events::InhibRespawned, events::HordeKill,
                               events::Other>;

// The event's time in seconds of match time.
inline double event_time(const GameEvent& event) {
    return std::visit([](const auto& e) { return e.time; }, event);
}

struct LiveState {
    std::string active_name;  // display name of the active player
    std::vector<LivePlayer> players;
    std::vector<GameEvent> events;
    double game_time = 0.0;         // seconds
    std::int64_t active_cs = 0;     // creepScore of the player named active_name; 0 if none
    GamePhase phase = GamePhase::Unknown;
    std::string game_mode;            // gameData.gameMode as received ("CLASSIC", "ARAM", ...); "" if none
    std::optional<std::int64_t> map_number;  // gameData.mapNumber (11: Summoner's Rift, 12: ARAM, ...)

    friend bool operator==(const LiveState&, const LiveState&) = default;
};

// Game name "#" tag line (tag line present and not empty), else the game name alone,
// else the summoner name, else nothing.
std::optional<std::string> display_name(const std::optional<std::string>& game_name,
                                        const std::optional<std::string>& tag_line,
                                        const std::optional<std::string>& summoner_name);

}  // namespace lanewatch
