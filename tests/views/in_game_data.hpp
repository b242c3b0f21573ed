#pragma once
// What the in-game screen is given, held by one value for the tests, as the dashboard holds it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "views/in_game.hpp"

namespace lanewatch::test {

struct InGameData {
    PanelSwitches panels;
    std::vector<CsSample> cs_history;
    std::vector<CsSample> opponent_cs_history;
    std::vector<GameEvent> events;
    std::vector<LivePlayer> players;
    std::string active_name;
    PartyStatus party = party_status::Idle{};
    double max_cs_per_min = 0.0;
    std::int64_t cs = 0;
    double game_time = 0.0;
    CsSource cs_source = CsSource::None;

    CsPanelInput cs_input() const {
        return {cs_history, opponent_cs_history, max_cs_per_min, cs, game_time, cs_source};
    }
    InGameInput input(std::optional<MatchPanelInput> match = std::nullopt) const {
        return {panels, events, players, active_name, party, cs_input(), match};
    }
};

}  // namespace lanewatch::test
