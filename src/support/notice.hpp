#pragma once
// The notice the game's maker asks every tool its players use to show where they readily see
// it: `lanewatch --version`, the key help, the waiting screen and the READMEs.

namespace lanewatch {

inline constexpr const char* kNotice =
    "lanewatch isn't endorsed by Riot Games and doesn't reflect the views or opinions of Riot Games or anyone "
    "officially involved in producing or managing Riot Games properties. Riot Games, and all associated "
    "properties are trademarks or registered trademarks of Riot Games, Inc.";

}  // namespace lanewatch
