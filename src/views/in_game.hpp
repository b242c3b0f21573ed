#pragma once
// The in-game screen: the events panel, the summoners table and the CS panel by the panel
// switches, and the match panel where it costs the others least when asked for.

#include <optional>
#include <string_view>
#include <vector>

#include "live_client/model.hpp"
#include "match/summary.hpp"
#include "party/status.hpp"
#include "tui/buffer.hpp"
#include "views/palette.hpp"
#include "views/cs_panel.hpp"

namespace lanewatch {

// Which panels the dashboard shows: keys "1" to "4".
struct PanelSwitches {
    bool show_cs_panel = true;
    bool show_events = true;
    bool show_summoners = true;
    bool show_match_panel = false;  // on when the settings ask for it
};

struct MatchPanelInput {
    const MatchSummary& summary;
    double clock;  // match_clock of the summary
};

// What the in-game screen draws.
struct InGameInput {
    PanelSwitches panels;
    const std::vector<GameEvent>& events;
    const std::vector<LivePlayer>& players;
    std::string_view active_name;
    const PartyStatus& party;
    CsPanelInput cs;
    std::optional<MatchPanelInput> match = std::nullopt;  // with the match panel shown
};

// Divides the body among the events panel, the summoners table and the CS panel by the
// three switches, and draws each visible panel. A match panel to show is as large as its
// rows need (match_panel_size): from kMatchPanelColumnScreen columns on it stands at the top
// of a column of its own on the right and the three share the rest as before; on a narrower
// body it goes beside the CS panel, or under the lists when that is off, so that the lists
// keep the width they have without it. Alone, it takes the whole body.
void render_in_game(tui::Buffer& buf, tui::Rect area, const InGameInput& input, const Palette& palette);

}  // namespace lanewatch
