#pragma once
// Reading the summoner-data service's answer into a PartyGame.

#include <expected>
#include <string>
#include <string_view>

#include "party/model.hpp"
#include "support/error.hpp"

namespace lanewatch {

// The whole body must be one JSON object (white space may follow it). Any broken rule —
// malformed JSON, a missing required key, a repeated key, a wrong type, an integer outside
// its field's width, an unknown role — fails the whole document. Unknown keys are ignored;
// an optional field that is absent or null reads as none.
// The error is a readable description, e.g. teams[0].members[2].role: unknown role "SUPPORT".
Result<PartyGame> parse_party_game(std::string_view bytes);

}  // namespace lanewatch
