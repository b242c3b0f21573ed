/*
 * Draws the summoners box as a single line of text while the lookup is under way or has failed,
 * and as a table once it has loaded. render_summoners picks the form from the status variant.
 * render_table then adds, for each team, a heading row and its members sorted by role. rank_text
 * serves twice there, once to measure the Rank column and once to fill it, so both uses must stay
 * the same text.
 */
#include "views/summoners.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/text.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/paragraph.hpp"
#include "tui/widgets/table.hpp"

namespace lanewatch {
namespace {

// Both forms of the box take their frame from here, so the title stays put when the table replaces
// the state line.
tui::Block summoners_block() { return tui::Block{.title = " Summoners "}; }

void render_state_line(tui::Buffer& buf, tui::Rect area, std::string text) {
    tui::Paragraph paragraph;
    paragraph.lines.emplace_back(std::move(text));
    paragraph.block = summoners_block();
    paragraph.render(area, buf);
}

tui::TableRow team_heading(const Team& team, const Palette& palette) {
    // Only the exact name "blue" takes the blue style; any other name is drawn as the red side.
    // The test uses the name as it came, before upper_case changes it.
    const tui::Style style = team.name == "blue" ? palette.blue_side : palette.red_side;
    tui::TableRow row;
    row.cells.push_back(tui::TableCell{tui::Line("— " + upper_case(team.name) + " team —", style)});
    // Pads the heading with empty cells to the six columns of the table. A new column needs a
    // change here, in member_row, in the header titles and in the widths.
    row.cells.resize(6);
    return row;
}

tui::TableRow member_row(const PartyMember& m, const Palette& palette) {
    tui::TableRow row;
    row.cells.push_back({tui::Line(m.riot_id)});
    // Without summoner data the level is an empty text, but its cell is still added; otherwise the
    // champion and all that follows would move one column to the left.
    tui::Line level(m.summoner ? std::to_string(m.summoner->level) : std::string());
    level.alignment = tui::Alignment::Right;
    row.cells.push_back({std::move(level)});
    row.cells.push_back({tui::Line(m.champion.name)});
    row.cells.push_back({tui::Line(std::string(role_name(m.role)))});
    row.cells.push_back({tui::Line(rank_text(m.rank))});
    row.cells.push_back({tui::Line(party_marker(m.party, palette))});
    return row;
}

void render_table(tui::Buffer& buf, tui::Rect area, const PartyGame& game, const Palette& palette) {
    // Starting at the title's own width keeps the title whole when no member has a longer rank
    // text. "Unranked" raises it to 8, "GOLD II (50 LP)" to 15.
    std::size_t rank_width = 4;  // "Rank"
    tui::Table table;
    tui::TableRow header;
    for (const char* title : {"Summoner", "Level", "Champion", "Role", "Rank", "Party"}) {
        header.cells.push_back({tui::Line(title)});
    }
    header.style = palette.dim.with_bold();
    table.header = std::move(header);

    for (const Team& team : game.teams) {
        table.rows.push_back(team_heading(team, palette));
        // The game is const, so pointers to the members are sorted instead of the members
        // themselves.
        std::vector<const PartyMember*> members;
        members.reserve(team.members.size());
        for (const PartyMember& m : team.members) members.push_back(&m);
        // The stable sort keeps members with equal roles in the order the team lists them, so
        // their rows do not swap between frames.
        std::stable_sort(members.begin(), members.end(),
                         [](const PartyMember* a, const PartyMember* b) { return a->role < b->role; });
        for (const PartyMember* m : members) {
            rank_width = std::max(rank_width, tui::char_count(rank_text(m->rank)));
            table.rows.push_back(member_row(*m, palette));
        }
    }
    // Limited before the cast, which would otherwise wrap: a width of 65536 would become 0.
    const auto w = static_cast<std::uint16_t>(std::min<std::size_t>(rank_width, UINT16_MAX));
    // The fixed columns take 50 cells and the five gaps 5 more, so with a rank width of 8 the
    // table asks for 63 cells inside its border.
    table.widths = {18, 5, 14, 8, w, 5};
    table.column_spacing = 1;
    table.block = summoners_block();
    table.render(area, buf);
}

}  // namespace

std::string rank_text(const std::optional<Rank>& rank) {
    if (!rank) return "Unranked";
    // A missing tier or division leaves its place empty while the spaces around it stay: a tier
    // without a division has two spaces before the bracket.
    return fmt::format("{} {} ({} LP)", rank->tier ? rank->tier->name : std::string(),
                       rank->division ? rank->division->numeral : std::string(), rank->league_points);
}

// The glyph tells the party's size and the colour its id, so two pairs with ids 1 and 2 share a
// glyph but take party[0] and party[1].
tui::Span party_marker(const std::optional<PartyInfo>& party, const Palette& palette) {
    if (!party) return tui::Span();
    const char* glyph = "?";
    // A size outside 2 to 5 keeps the question mark.
    switch (party->size) {
        case 2: glyph = "●"; break;
        case 3: glyph = "▲"; break;
        case 4: glyph = "■"; break;
        case 5: glyph = "⬟"; break;
        default: break;
    }
    // Ids 0 and 5 or more take the plain strong colour.
    const tui::Style style = party->id >= 1 && party->id <= 4 ? palette.party[party->id - 1] : palette.strong;
    return tui::Span(glyph, style);
}

void render_summoners(tui::Buffer& buf, tui::Rect area, const PartyStatus& status, const Palette& palette) {
    // One overload for each state: a new alternative in PartyStatus needs its own here for
    // std::visit to compile. The references it holds are used only during that call.
    struct Draw {
        tui::Buffer& buf;
        tui::Rect area;
        const Palette& palette;
        void operator()(const party_status::Idle&) const { render_state_line(buf, area, "Waiting for game..."); }
        void operator()(const party_status::Loading&) const { render_state_line(buf, area, "Loading summoner data..."); }
        void operator()(const party_status::Retrying& r) const {
            render_state_line(buf, area, fmt::format("Loading summoner data... retry {}/{} (next in {}s)", r.attempt,
                                                     r.max_attempts, r.delay_secs));
        }
        void operator()(const party_status::Error& e) const {
            render_state_line(buf, area, "Summoner data error: " + e.message);
        }
        void operator()(const party_status::Loaded& l) const { render_table(buf, area, l.game, palette); }
    };
    std::visit(Draw{buf, area, palette}, status);
}

}  // namespace lanewatch
