/*
 * Plain value types that hold one match as a tree: a PartyGame has an optional queue and its
 * teams, a Team its members, and a PartyMember the details of one player. The parser fills the
 * tree from the service's JSON; the structs themselves check nothing. Equality is member by member
 * at every level, so comparing two PartyGame values compares the whole tree, the order of teams
 * and members included.
 */
#pragma once
// The summoner-data service's answer about one match.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanewatch {

// Order matters: the summoners table sorts members by it.
enum class Role : std::uint8_t { TOP, JUNGLE, MIDDLE, BOTTOM, UTILITY, UNKNOWN };

inline std::string_view role_name(Role role) {
    switch (role) {
        case Role::TOP: return "TOP";
        case Role::JUNGLE: return "JUNGLE";
        case Role::MIDDLE: return "MIDDLE";
        case Role::BOTTOM: return "BOTTOM";
        case Role::UTILITY: return "UTILITY";
        case Role::UNKNOWN: return "UNKNOWN";
    }
    // Reached only by a Role whose number is outside the enumerators, for instance one made by a
    // cast.
    return "UNKNOWN";
}

// Exactly one of the six names, case-sensitive.
inline std::optional<Role> role_from_name(std::string_view name) {
    // Searching through role_name keeps both directions in agreement. A new role has to join this
    // list too, or its name would read as none.
    for (Role r : {Role::TOP, Role::JUNGLE, Role::MIDDLE, Role::BOTTOM, Role::UTILITY, Role::UNKNOWN}) {
        if (role_name(r) == name) return r;
    }
    return std::nullopt;
}

struct Summoner {
    std::int64_t level = 0;
    std::int32_t icon_id = 0;
    std::int64_t revision_date = 0;
    std::string encrypted_puuid;
    friend bool operator==(const Summoner&, const Summoner&) = default;
};

struct Champion {
    std::int16_t id = 0;
    std::string name;
    friend bool operator==(const Champion&, const Champion&) = default;
};

struct ChampionMastery {
    Champion champion;
    std::int32_t level = 0;
    std::int32_t points = 0;
    std::int32_t tokens = 0;
    std::int64_t last_played = 0;
    friend bool operator==(const ChampionMastery&, const ChampionMastery&) = default;
};

struct QueueType {
    std::string name;
    friend bool operator==(const QueueType&, const QueueType&) = default;
};

struct Tier {
    std::uint8_t id = 0;
    std::string name;
    friend bool operator==(const Tier&, const Tier&) = default;
};

struct Division {
    std::uint8_t id = 0;
    std::uint8_t number = 0;
    std::string numeral;
    friend bool operator==(const Division&, const Division&) = default;
};

// Tier and division can be absent independently of each other. total_games and win_percent are
// stored as delivered, not worked out from wins and losses.
struct Rank {
    QueueType queue_type;
    std::optional<Tier> tier;
    std::optional<Division> division;
    std::int32_t league_points = 0;
    std::int32_t wins = 0;
    std::int32_t losses = 0;
    bool hot_streak = false;
    bool veteran = false;
    bool fresh_blood = false;
    bool inactive = false;
    std::int32_t total_games = 0;
    std::string win_percent;
    friend bool operator==(const Rank&, const Rank&) = default;
};

struct PartyInfo {
    std::uint64_t id = 0;
    std::uint64_t size = 0;
    friend bool operator==(const PartyInfo&, const PartyInfo&) = default;
};

struct PartyMember {
    std::string riot_id;
    std::optional<Summoner> summoner;
    Champion champion;
    std::optional<ChampionMastery> mastery;
    std::optional<Rank> rank;
    std::optional<Rank> flex_rank;
    std::optional<PartyInfo> party;
    // As the last enumerator, UNKNOWN puts a member without a known role behind the others in an
    // ascending sort.
    Role role = Role::UNKNOWN;
    friend bool operator==(const PartyMember&, const PartyMember&) = default;
};

struct Team {
    std::uint16_t id = 0;
    std::string name;
    std::vector<PartyMember> members;
    friend bool operator==(const Team&, const Team&) = default;
};

struct Queue {
    std::uint16_t id = 0;
    std::string name;
    friend bool operator==(const Queue&, const Queue&) = default;
};

struct PartyGame {
    std::optional<Queue> queue;
    std::vector<Team> teams;
    friend bool operator==(const PartyGame&, const PartyGame&) = default;
};

}  // namespace lanewatch
