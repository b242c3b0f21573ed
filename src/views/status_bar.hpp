#pragma once
#include <optional>
#include <string>

#include "live_client/model.hpp"
#include "tui/buffer.hpp"
#include "views/palette.hpp"

namespace lanewatch {

struct StatusBarInput {
    GamePhase phase = GamePhase::Unknown;
    double game_time = 0.0;
    std::optional<std::string> error{};
    std::optional<std::string> status{};
    bool status_is_warning = false;
    std::optional<std::string> update_version{};
    std::optional<std::string> update_advice{};  // instead of "run lanewatch --update"
    std::string key_hint{};                       // at the right end, cut last: "q quit  ? keys"
};

void render_status_bar(tui::Buffer& buf, tui::Rect area, const StatusBarInput& input, const Palette& palette);

}  // namespace lanewatch
