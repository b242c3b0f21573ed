#pragma once
#include "party/status.hpp"
#include "tui/buffer.hpp"
#include "tui/text.hpp"
#include "views/palette.hpp"

namespace lanewatch {

// The " Summoners " box: the lookup's state line, or the table once loaded.
void render_summoners(tui::Buffer& buf, tui::Rect area, const PartyStatus& status, const Palette& palette);

// The coloured premade marker for a member's party; an empty span for solo players.
tui::Span party_marker(const std::optional<PartyInfo>& party, const Palette& palette);

// "Unranked", or tier, space, numeral, " (", LP, " LP)".
std::string rank_text(const std::optional<Rank>& rank);

}  // namespace lanewatch
