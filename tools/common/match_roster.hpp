#pragma once
// The ten players of the demo match, served by the demo game client; the demo summoner-data
// service serves the same Riot IDs, so a lookup by the active player's name finds this party.

#include <array>
#include <cstddef>
#include <string_view>

namespace lanewatch::demo {

struct RosterEntry {
    std::string_view game_name;  // riotIdGameName
    std::string_view tag_line;   // riotIdTagLine
    std::string_view champion;   // championName
    std::string_view position;   // TOP, JUNGLE, MIDDLE, BOTTOM, UTILITY
    std::string_view team;       // ORDER or CHAOS
};

inline constexpr std::array<RosterEntry, 10> match_roster{{
    {"Ironbark", "EUW", "Garen", "TOP", "ORDER"},
    {"Wildroot", "EUW", "Vi", "JUNGLE", "ORDER"},
    {"Lanewatcher", "EUW", "Ahri", "MIDDLE", "ORDER"},
    {"Kestrel", "7731", "Jinx", "BOTTOM", "ORDER"},
    {"Sona Main", "EUW", "Sona", "UTILITY", "ORDER"},
    {"Björnstad", "EUW", "Darius", "TOP", "CHAOS"},
    {"Mossfang", "4242", "Lee Sin", "JUNGLE", "CHAOS"},
    {"Vexmoor", "EUW", "Syndra", "MIDDLE", "CHAOS"},
    {"Tidecaller", "EUW", "Caitlyn", "BOTTOM", "CHAOS"},
    {"Hollowleaf", "EUW", "Thresh", "UTILITY", "CHAOS"},
}};

// The player the demo game client reports as the active player (ORDER, MIDDLE).
inline constexpr std::size_t active_roster_index = 2;

}  // namespace lanewatch::demo
