#include "live_client/model.hpp"

namespace lanewatch {

std::optional<std::string> display_name(const std::optional<std::string>& game_name,
                                        const std::optional<std::string>& tag_line,
                                        const std::optional<std::string>& summoner_name) {
    if (game_name) {
        if (tag_line && !tag_line->empty()) return *game_name + "#" + *tag_line;
        return *game_name;  // even when empty: the game name wins over the summoner name
    }
    if (summoner_name) return summoner_name;
    return std::nullopt;
}

}  // namespace lanewatch
