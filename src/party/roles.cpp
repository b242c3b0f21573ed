#include "party/roles.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include <utf8proc.h>

namespace lanewatch {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

std::optional<std::string_view> side_label(std::uint16_t team_id) {
    if (team_id == 100) return "ORDER";
    if (team_id == 200) return "CHAOS";
    return std::nullopt;
}

// Full Unicode upper-casing (simple mappings), so a position text the client spells with a
// non-ASCII letter that upper-cases to ASCII still maps as it would in the client.
std::string to_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes, left, &cp);
        if (used <= 0) {  // not UTF-8: keep the byte as it is
            out += static_cast<char>(*bytes);
            ++bytes;
            --left;
            continue;
        }
        utf8proc_uint8_t encoded[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_toupper(cp), encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
        bytes += used;
        left -= used;
    }
    return out;
}

std::optional<Role> role_from_position(std::string_view position) {
    const std::string upper = to_upper(position);
    if (upper == "TOP") return Role::TOP;
    if (upper == "JUNGLE") return Role::JUNGLE;
    if (upper == "MIDDLE") return Role::MIDDLE;
    if (upper == "BOTTOM") return Role::BOTTOM;
    if (upper == "UTILITY" || upper == "SUPPORT") return Role::UTILITY;
    return std::nullopt;
}

const LivePlayer* find_live_player(const PartyMember& member, std::optional<std::string_view> side,
                                   const std::vector<LivePlayer>& players) {
    for (const LivePlayer& p : players) {
        if (equals_ignoring_ascii_case(p.name, member.riot_id)) return &p;
    }
    if (!side) return nullptr;
    for (const LivePlayer& p : players) {
        if (equals_ignoring_ascii_case(p.team, *side) && p.champion_name == member.champion.name) return &p;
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
