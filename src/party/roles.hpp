#pragma once
// Correcting the service's lane roles from the live client's own player list.

#include <vector>

#include "live_client/model.hpp"
#include "party/model.hpp"

namespace lanewatch {

// For each member, the first live player whose name equals the member's Riot ID ignoring
// ASCII case; failing that, for teams 100 (ORDER) and 200 (CHAOS), the first live player of
// that side whose champion name is byte-for-byte the member's champion. A found player's
// position, upper-cased, replaces the role when it is TOP, JUNGLE, MIDDLE, BOTTOM, UTILITY or
// SUPPORT (read as UTILITY); anything else keeps the service's role.
void apply_live_roles(PartyGame& game, const std::vector<LivePlayer>& players);

}  // namespace lanewatch
