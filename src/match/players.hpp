#pragma once
// Who is who in one Live Client answer: the player the dashboard is for, and that player's
// lane opponent.

#include "live_client/model.hpp"

namespace lanewatch {

// The first player whose name equals the answer's active name byte for byte; none when the
// answer does not list the active player.
const LivePlayer* active_player(const LiveState& live);

// The first player of the other team in the same lane position (compared byte for byte);
// none for a jungler (in any case) or without a position.
const LivePlayer* lane_opponent(const LiveState& live, const LivePlayer& me);

}  // namespace lanewatch
