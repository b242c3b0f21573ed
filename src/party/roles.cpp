/*
 * Walks the members of each team, looks for a matching live player and overwrites the member's
 * role in place when that player's position maps to one. Each lookup can come back empty, and then
 * the role stays as it was.
 */
#include "party/roles.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "support/text.hpp"

namespace lanewatch {
namespace {


std::optional<std::string_view> side_label(std::uint16_t team_id) {
    if (team_id == 100) return "ORDER";
    if (team_id == 200) return "CHAOS";
    return std::nullopt;
}


std::optional<Role> role_from_position(std::string_view position) {
    const std::string upper = upper_case(position);
    if (upper == "TOP") return Role::TOP;
    if (upper == "JUNGLE") return Role::JUNGLE;
    if (upper == "MIDDLE") return Role::MIDDLE;
    if (upper == "BOTTOM") return Role::BOTTOM;
    if (upper == "UTILITY" || upper == "SUPPORT") return Role::UTILITY;
    return std::nullopt;
}

// The returned pointer refers into `players`, so it is usable only while that vector lives and is
// not resized.
const LivePlayer* find_live_player(const PartyMember& member, std::optional<std::string_view> side,
                                   const std::vector<LivePlayer>& players) {
    for (const LivePlayer& p : players) {
        if (ascii_iequals(p.name, member.riot_id)) return &p;
    }
    // The name pass finishes before this one starts, so a champion match early in the list cannot
    // beat a name match further down.
    if (!side) return nullptr;
    for (const LivePlayer& p : players) {
        if (ascii_iequals(p.team, *side) && p.champion_name == member.champion.name) return &p;
    }
    return nullptr;
}

}  // namespace

void apply_live_roles(PartyGame& game, const std::vector<LivePlayer>& players) {
    for (Team& team : game.teams) {
        const auto side = side_label(team.id);
        for (PartyMember& member : team.members) {
            const LivePlayer* player = find_live_player(member, side, players);
            if (!player) continue;
            if (auto role = role_from_position(player->position)) member.role = *role;
        }
    }
}

}  // namespace lanewatch
