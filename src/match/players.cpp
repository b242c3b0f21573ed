/*
 * Finds players in one snapshot by linear search; the pointers returned point into `live.players`
 * and hold only while that vector stays alive and unchanged.
 */
#include "match/players.hpp"

#include "support/text.hpp"

namespace lanewatch {

const LivePlayer* active_player(const LiveState& live) {
    for (const auto& p : live.players) {
        if (p.name == live.active_name) return &p;
    }
    return nullptr;
}

const LivePlayer* lane_opponent(const LiveState& live, const LivePlayer& me) {
    // Without the empty check, two players lacking a position would match each other.
    if (me.position.empty() || ascii_iequals(me.position, "jungle")) return nullptr;
    for (const auto& p : live.players) {
        if (p.team != me.team && p.position == me.position) return &p;
    }
    return nullptr;
}

}  // namespace lanewatch
