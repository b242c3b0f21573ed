#pragma once
// The game's position names as a player reads them.

#include <string>
#include <string_view>

namespace lanewatch {

// "Top", "Jungle", "Mid", "Bot" or "Support" for the game's TOP, JUNGLE, MIDDLE, BOTTOM and
// UTILITY (any case); another text as it is, made printable.
std::string role_label(std::string_view role);

}  // namespace lanewatch
