// Stand-in for the summoners table while it is not part of the tree: just its titled box,
// which is all the layout tests look at.
#include "tui/widgets/block.hpp"
#include "views/summoners.hpp"

namespace lanewatch {

void render_summoners(tui::Buffer& buf, tui::Rect area, const PartyStatus&) {
    tui::Block{.title = " Summoners "}.render(area, buf);
}

}  // namespace lanewatch
