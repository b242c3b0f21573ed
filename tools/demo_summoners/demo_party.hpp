#pragma once
// The summoner-data service's answer about the demo match: the same ten players, champions
// and sides as the demo game client, with varied ranks, a duo and a trio, and one lane role
// the service gets wrong (the ORDER support reported as BOTTOM) for the live client to correct.

#include <string_view>

#include <nlohmann/json.hpp>

namespace lanewatch::demo {

nlohmann::json demo_party_answer();

// True when `riot_id` ("game name#tag line", exact) is one of the demo match's players.
bool in_demo_match(std::string_view riot_id);

}  // namespace lanewatch::demo
