/*
 * Draws the match panel: a table of both sides' counts, the dead players and the inhibitors that
 * are down. LineBuilder turns a summary into lines of positioned cells without touching the
 * screen. match_panel_size builds them once to measure the box, and render_match_panel builds them
 * again at the width it really got, since wrapping and columns depend on it. If they are too many,
 * blank lines go first, then lines from the end, and the last row counts what was cut. Measuring
 * and building share the same tests and width functions, which must stay in step.
 */
#include "views/match_panel.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tui/text.hpp"
#include "tui/widgets/block.hpp"
#include "views/clock.hpp"

namespace lanewatch {
namespace {

constexpr std::uint32_t kLabelWidth = 12;      // "First blood" and a space
constexpr std::uint32_t kSideMin = 7;          // "ORDER" and two spaces
constexpr std::uint32_t kTimeWidth = 4;        // "299s", "out"
constexpr std::uint32_t kNameWidth = 17;       // a game name of 16 and a space
constexpr std::uint32_t kCountdownWidth = 10;  // "soon 4:59" and a space before it
constexpr std::uint32_t kDragonIndent = 8;     // "  ORDER "
constexpr std::uint32_t kCutLineWidth = 30;
// The panel's widest size less the two border columns.
constexpr std::uint32_t kInnerMax = kMatchPanelWidth - 2;

// Colours follow the player and not the side's name: with own as Chaos, Chaos gets blue_side and
// Order red_side. While either side is unknown both would mislead, so the text is muted.
tui::Style side_style(Side side, Side own, const Palette& palette) {
    if (own == Side::Unknown || side == Side::Unknown) return palette.muted;
    return side == own ? palette.blue_side : palette.red_side;
}

// The events panel's marks: "+" the player's side, "-" the other, none while unknown.
std::string_view side_mark(Side side, Side own) {
    if (own == Side::Unknown || side == Side::Unknown) return "";
    return side == own ? "+" : "-";
}

// Without a known own side this is the bare name, one cell narrower, which the column widths below
// take into account by measuring this same text.
std::string marked_side(Side side, Side own) { return std::string(side_mark(side, own)) + side_name(side); }

// Three taken with one of them stolen reads "3 (1*)"; the stolen ones are part of the count, and
// table() adds the legend for the star.
std::string taken_text(const Taken& taken) {
    std::string text = std::to_string(taken.count);
    if (taken.stolen > 0) text += " (" + std::to_string(taken.stolen) + "*)";
    return text;
}

int stolen_dragons(const SideTally& t) {
    return static_cast<int>(
        std::count_if(t.dragons.begin(), t.dragons.end(), [](const Dragon& d) { return d.stolen; }));
}

// Dragons are kept as a list, so their count is derived here in the form taken_text expects.
Taken dragon_count(const SideTally& t) { return {static_cast<int>(t.dragons.size()), stolen_dragons(t)}; }

// Measured in screen cells and not bytes, because names can hold characters of several bytes or of
// double width.
std::uint32_t width_of(std::string_view text) { return static_cast<std::uint32_t>(tui::display_width(text)); }

// Both inner_width and the builder use this test, so a box is not widened for an inhibitor that
// gets no line.
bool inhibitor_down(const DownInhibitor& i, double clock) { return seconds_until(i.back_at, clock) > 0; }

// An unknown lane falls back to the object's own text, which can be empty; inhibitors() deals with
// that case.
std::string_view inhibitor_lane(const DownInhibitor& i) {
    return i.lane != Lane::Unknown ? std::string_view(lane_name(i.lane)) : std::string_view(i.object);
}

// The box's sections, in the order drawn; a cut one is named by its heading.
enum Section : std::uint8_t { kTable, kDead, kInhibitors };
// Both name arrays are indexed by Section, so they must follow the enum's order. A new section
// needs an entry in each and has to be within the range cut_line loops over.
constexpr std::array<const char*, 3> kSectionNames{"Rows", "Dead", "Inhibitors down"};
// In the count of what was cut, where the line is short.
constexpr std::array<const char*, 3> kCutNames{"Rows", "Dead", "Inhibitors"};

// The panel is laid out as lines first, so that what does not fit can be
// counted before anything is drawn.
struct Cell {
    // Counted from the left edge inside the border. Cells may reach past the right edge;
    // draw_cells trims them.
    std::uint32_t x = 0;
    std::uint32_t width = 0;
    std::string text;
    tui::Style style{};
    // The text ends at the cell's right edge, as the countdowns do.
    bool right = false;
};

// The kind decides what happens in a short box: blanks are dropped first, a heading is not left as
// the last line kept, and only entries are counted as cut. Every line carries its section so that
// the cuts can be counted by section.
struct Line {
    enum class Kind : std::uint8_t { Entry, Heading, Note, Blank };
    Section section = kTable;
    Kind kind = Kind::Entry;
    std::vector<Cell> cells;
};

// The side column's width: the widest text in any side's cell, two spaces after
// it.
std::uint32_t side_column(const MatchSummary& s) {
    // Both sides share one width, so the columns line up. With "+ORDER" as the widest text the
    // result is 6 + 2 = 8, and the wider "12 (1*)" makes it 9.
    std::uint32_t widest = std::max(width_of(marked_side(Side::Order, s.own_side)),
                                    width_of(marked_side(Side::Chaos, s.own_side)));  // "+ORDER", "-CHAOS"
    const auto take = [&](std::string_view text) { widest = std::max(widest, width_of(text)); };
    for (const SideTally* t : {&s.order, &s.chaos}) {
        if (s.rows.kills) take(std::to_string(t->kills));
        if (s.rows.dragons) take(taken_text(dragon_count(*t)));
        if (t->soul) take(*t->soul);
        if (s.rows.barons) take(taken_text(t->barons));
        if (s.rows.heralds) take(taken_text(t->heralds));
        if (s.rows.grubs) take(taken_text(t->grubs));
        if (s.rows.turrets) take(std::to_string(t->turrets));
    }
    return std::max(kSideMin, widest + 2);
}

// A dead player's name column: the longest marked name and a space, at most
// kNameWidth.
std::uint32_t dead_name_column(const MatchSummary& s) {
    // A mark of 1 and a name of 6 cells give 1 + 6 + 1 = 8. The champion column starts right after
    // this width.
    std::uint32_t widest = 0;
    for (const DeadPlayer& d : s.deaths) widest = std::max(widest, width_of(side_mark(d.side, s.own_side)) + width_of(d.name));
    return std::min(kNameWidth, widest + 1);
}

// Holds references to the summary and the palette, so both must outlive the builder. Sections are
// appended in the order drawn, and one with nothing to show adds no line, not even its heading.
class LineBuilder {
public:
    // The side columns shrink to half of what the labels leave: at width 24 that is (24 - 12) / 2
    // = 6 even if the texts ask for 8. At 12 or less they become 0 wide, and such cells are not
    // drawn.
    LineBuilder(const MatchSummary& summary, double clock, std::uint32_t width, const Palette& palette)
        : palette_(palette),
          heading_(palette.dim.with_bold()),
          quiet_(palette.muted),
          dragon_(palette.dragon),
          s_(summary),
          clock_(clock),
          width_(width),
          column_(std::min(side_column(summary), (width > kLabelWidth ? width - kLabelWidth : 0) / 2)) {}

    // Hands its lines over by moving them out, so a builder is good for one call.
    std::vector<Line> build() {
        table();
        deaths();
        inhibitors();
        while (!lines_.empty() && lines_.back().kind == Line::Kind::Blank) lines_.pop_back();
        // Runs after the trailing blanks are gone, so a summary without content still gives one
        // line and the box has an inside.
        if (lines_.empty()) add(kTable, Line::Kind::Note).cells.push_back({0, width_, "Nothing to show yet", quiet_});
        return std::move(lines_);
    }

private:
    // The reference points into lines_ and is lost when the next add makes the vector grow. Finish
    // a line's cells before adding another.
    Line& add(Section section, Line::Kind kind) { return lines_.emplace_back(Line{section, kind, {}}); }

    void side_row(std::string label, std::string order, tui::Style order_style, std::string chaos,
                  tui::Style chaos_style) {
        Line& line = add(kTable, Line::Kind::Entry);
        line.cells.push_back({0, kLabelWidth, std::move(label), {}});
        line.cells.push_back({kLabelWidth, column_, std::move(order), order_style});
        line.cells.push_back({kLabelWidth + column_, column_, std::move(chaos), chaos_style});
    }
    void counts(std::string label, std::string order, std::string chaos) {
        side_row(std::move(label), std::move(order), {}, std::move(chaos), {});
    }

    void table() {
        const MatchRows& r = s_.rows;
        if (!(r.kills || r.dragons || r.barons || r.heralds || r.grubs || r.turrets || r.firsts)) return;
        side_row("", marked_side(Side::Order, s_.own_side), side_style(Side::Order, s_.own_side, palette_).with_bold(),
                 marked_side(Side::Chaos, s_.own_side), side_style(Side::Chaos, s_.own_side, palette_).with_bold());
        // side_row makes entries; as a heading, the row of side names is neither counted among the
        // cut rows nor kept as the last line above the count.
        lines_.back().kind = Line::Kind::Heading;
        const SideTally& o = s_.order;
        const SideTally& c = s_.chaos;
        if (r.kills) counts("Kills", std::to_string(o.kills), std::to_string(c.kills));
        if (r.dragons) dragons();
        if (r.barons) counts("Barons", taken_text(o.barons), taken_text(c.barons));
        if (r.heralds) counts("Heralds", taken_text(o.heralds), taken_text(c.heralds));
        if (r.grubs) counts("Void grubs", taken_text(o.grubs), taken_text(c.grubs));
        if (r.turrets) counts("Turrets", std::to_string(o.turrets), std::to_string(c.turrets));
        if (r.firsts) {
            first("First blood", o.first_blood, c.first_blood);
            first("First brick", o.first_brick, c.first_brick);
        }
        // The legend only for marks of rows shown.
        const bool stolen = (r.barons && o.barons.stolen + c.barons.stolen > 0) ||
                            (r.heralds && o.heralds.stolen + c.heralds.stolen > 0) ||
                            (r.grubs && o.grubs.stolen + c.grubs.stolen > 0) ||
                            (r.dragons && stolen_dragons(o) + stolen_dragons(c) > 0);
        if (stolen) add(kTable, Line::Kind::Note).cells.push_back({0, width_, "* stolen", quiet_});
        add(kTable, Line::Kind::Blank);
    }

    // The side that took it, by name in its own column, so the row reads without
    // the header.
    void first(std::string label, bool order, bool chaos) {
        if (!order && !chaos) {
            Line& line = add(kTable, Line::Kind::Entry);
            line.cells.push_back({0, kLabelWidth, std::move(label), {}});
            // Runs across both side columns, as no side has a claim to the text yet. Its width
            // goes past the edge and is trimmed when drawn.
            line.cells.push_back({kLabelWidth, width_, "not yet", quiet_});
            return;
        }
        side_row(std::move(label), order ? marked_side(Side::Order, s_.own_side) : "",
                 side_style(Side::Order, s_.own_side, palette_), chaos ? marked_side(Side::Chaos, s_.own_side) : "",
                 side_style(Side::Chaos, s_.own_side, palette_));
    }

    // The count per side, then each side's dragons in the order taken, wrapped
    // under its name.
    void dragons() {
        counts("Dragons", taken_text(dragon_count(s_.order)), taken_text(dragon_count(s_.chaos)));
        dragon_list(Side::Order, s_.order.dragons);
        dragon_list(Side::Chaos, s_.chaos.dragons);
        // One side having a soul is enough for the row; the other side's cell stays empty.
        if (s_.order.soul || s_.chaos.soul) {
            const tui::Style soul = dragon_.with_bold();
            side_row("Soul", s_.order.soul.value_or(""), soul, s_.chaos.soul.value_or(""), soul);
        }
    }

    void dragon_list(Side side, const std::vector<Dragon>& list) {
        if (list.empty()) return;
        const std::uint32_t room = width_ > kDragonIndent ? width_ - kDragonIndent : 0;
        Line* line = &add(kTable, Line::Kind::Entry);
        // The mark is one cell or none, so this is 1 or 2, and the side's name starts at column 2
        // either way.
        const auto mark_x = static_cast<std::uint32_t>(2 - side_mark(side, s_.own_side).size());  // the mark left of the name
        line->cells.push_back(
            {mark_x, kDragonIndent - mark_x, marked_side(side, s_.own_side), side_style(side, s_.own_side, palette_)});
        std::uint32_t used = 0;
        for (const Dragon& d : list) {
            std::string name = d.type.empty() ? std::string("Dragon") : d.type;
            if (d.stolen) name += '*';
            const std::uint32_t width = width_of(name);
            // With a room of 22, names of 8 and 8 cells fill 17; one of 5 would need 17 + 1 + 5 =
            // 23 and moves to a new line. A name wider than the room stays alone on its line and
            // is cut, because the test needs something on the line already.
            if (used > 0 && used + 1 + width > room) {
                // The pointer is set again with each line added, since the old one may no longer
                // be valid. The new line has no side name, and its dragons start under the first
                // ones.
                line = &add(kTable, Line::Kind::Entry);
                used = 0;
            }
            if (used > 0) ++used;
            // The cell reaches to the end of the room, so a name too long is cut at the border.
            line->cells.push_back({kDragonIndent + used, room > used ? room - used : 0, std::move(name), dragon_});
            used += width;
        }
    }

    void heading(Section section) {
        add(section, Line::Kind::Heading).cells.push_back({0, width_, kSectionNames[section], heading_});
    }

    void deaths() {
        if (s_.deaths.empty()) return;
        heading(kDead);
        const std::uint32_t time_x = width_ > kTimeWidth ? width_ - kTimeWidth : 0;
        // The whole names while the champions fit beside them, else half each.
        std::uint32_t champion = 0;
        for (const DeadPlayer& d : s_.deaths) champion = std::max(champion, width_of(d.champion));
        const std::uint32_t name_column = dead_name_column(s_);
        // At width 30 the time starts at 26. Names of 17 and a champion of 8 need 17 + 8 + 1 = 26
        // and fit; a champion of 9 does not, so names drop to min(17, 13) = 13.
        const std::uint32_t name_width =
            name_column + champion + 1 <= time_x ? name_column : std::min(name_column, time_x / 2);
        for (const DeadPlayer& d : s_.deaths) {
            const tui::Style name_style = d.is_active ? palette_.you : side_style(d.side, s_.own_side, palette_);
            Line& line = add(kDead, Line::Kind::Entry);
            // Each column keeps a space before the next.
            line.cells.push_back({0, name_width > 0 ? name_width - 1 : 0,
                                  std::string(side_mark(d.side, s_.own_side)) + d.name, name_style});
            line.cells.push_back({name_width, time_x > name_width + 1 ? time_x - name_width - 1 : 0, d.champion, {}});
            // Without a time to come back there is nothing to count down, so the row says "out".
            if (d.back_at) {
                line.cells.push_back(
                    {time_x, kTimeWidth, std::to_string(seconds_until(*d.back_at, clock_)) + 's', {}, true});
            } else {
                line.cells.push_back({time_x, kTimeWidth, "out", quiet_, true});
            }
        }
        add(kDead, Line::Kind::Blank);
    }

    void inhibitors() {
        // Those whose countdown has ended between polls are back.
        const auto down = [&](const DownInhibitor& i) { return inhibitor_down(i, clock_); };
        // Checked before the heading is added, so a list whose countdowns have all ended leaves no
        // bare heading.
        if (std::none_of(s_.inhibitors.begin(), s_.inhibitors.end(), down)) return;
        heading(kInhibitors);
        const std::uint32_t time_x = width_ > kCountdownWidth ? width_ - kCountdownWidth : 0;
        for (const DownInhibitor& i : s_.inhibitors) {
            if (!down(i)) continue;
            Line& line = add(kInhibitors, Line::Kind::Entry);
            std::uint32_t x = 0;
            if (i.side != Side::Unknown) {
                std::string side = marked_side(i.side, s_.own_side);
                x = width_of(side) + 1;  // "+ORDER "
                line.cells.push_back({0, time_x, std::move(side), side_style(i.side, s_.own_side, palette_)});
            }
            const std::string_view lane = inhibitor_lane(i);
            // An x of 0 means the side is unknown. If the lane text is empty too, the word
            // "inhibitor" keeps the row from showing a countdown alone.
            line.cells.push_back(
                {x, time_x > x ? time_x - x : 0, std::string(x == 0 && lane.empty() ? "inhibitor" : lane), {}});
            const std::string countdown = clock_text(seconds_until(i.back_at, clock_));
            const auto countdown_width = static_cast<std::uint32_t>(countdown.size());
            line.cells.push_back({time_x, kCountdownWidth, countdown, {}, true});
            // Placed directly left of the right-aligned countdown: at width 30 with "4:59" it
            // starts at 30 - 4 - 5 = 21 and its space ends before column 26. Where the row is too
            // narrow for both, only the countdown is shown.
            if (i.soon && width_ >= countdown_width + 5) {
                line.cells.push_back({width_ - countdown_width - 5, 5, "soon ", palette_.warning});
            }
        }
        add(kInhibitors, Line::Kind::Blank);
    }

    const Palette& palette_;
    tui::Style heading_;
    tui::Style quiet_;
    tui::Style dragon_;
    const MatchSummary& s_;
    double clock_;
    std::uint32_t width_;
    std::uint32_t column_;
    std::vector<Line> lines_;
};

// What the box needs across for its widest line, at most kInnerMax.
std::uint32_t inner_width(const MatchSummary& s, double clock) {
    // Room for the count of what a short box cuts: "+12 more, Dead 10, Inhibitors
    // 6".
    std::uint32_t need = kCutLineWidth;
    const MatchRows& r = s.rows;
    // The same condition as in table(): without any of these rows the side columns take no width.
    if (r.kills || r.dragons || r.barons || r.heralds || r.grubs || r.turrets || r.firsts) {
        // The last column needs no spaces after it, hence the 2 less. For a side column of 10 this
        // gives 30, where the builder's limit is (30 - 12) / 2 = 9, still one cell more than the
        // widest text of 8.
        need = std::max(need, kLabelWidth + 2 * side_column(s) - 2);
        for (const SideTally* t : {&s.order, &s.chaos}) {
            // The extra cell is for the star of a stolen dragon, reserved for the others as well.
            for (const Dragon& d : t->dragons) need = std::max(need, kDragonIndent + width_of(d.type) + 1);
        }
    }
    std::uint32_t champion = 0;
    for (const DeadPlayer& d : s.deaths) champion = std::max(champion, width_of(d.champion));
    if (!s.deaths.empty()) need = std::max(need, dead_name_column(s) + champion + 1 + kTimeWidth);
    for (const DownInhibitor& i : s.inhibitors) {
        if (inhibitor_down(i, clock)) {
            const std::uint32_t side = i.side != Side::Unknown ? width_of(marked_side(i.side, s.own_side)) + 1 : 0;
            // Adds up the side with its space, the lane and the countdown as inhibitors() places
            // them.
            need = std::max(need, side + width_of(inhibitor_lane(i)) + kCountdownWidth);
            need = std::max(need, width_of(kSectionNames[kInhibitors]));
        }
    }
    // Longer texts do not widen the box beyond this; their cells are cut instead.
    return std::min(need, kInnerMax);
}

// Trims cells to the box, so the builder need not check its right edge. A right-aligned cell moves
// by its spare width: "29s" in 4 cells at column 26 is drawn at 27. Text wider than its cell
// starts at the cell's left and loses its end.
void draw_cells(tui::Buffer& buf, tui::Rect inner, std::uint32_t row, const std::vector<Cell>& cells) {
    for (const Cell& cell : cells) {
        if (cell.x >= inner.width || cell.width == 0) continue;
        std::uint32_t x = cell.x;
        std::uint32_t width = std::min(cell.width, inner.width - x);
        if (cell.right) {
            const std::uint32_t text_width = width_of(cell.text);
            if (text_width < width) {
                x += width - text_width;
                width = text_width;
            }
        }
        buf.set_string(static_cast<std::uint16_t>(inner.x + x), static_cast<std::uint16_t>(inner.y + row), cell.text,
                       cell.style, static_cast<std::uint16_t>(width));
    }
}

// The last line of a box too short: "+N more" for the section it cuts into, the
// sections left out whole by their headings and counts ("Dead 3").
std::string cut_line(const std::vector<Line>& lines, std::size_t kept) {
    // A section with any line kept, be it only a heading, counts as shown and gives "+N more"; one
    // without gives its name and count. Two rows cut from the table and three dead players left
    // out read "+2 more, Dead 3". Sections that lose no entry are not mentioned.
    std::string text;
    for (std::uint8_t section = kTable; section <= kInhibitors; ++section) {
        std::size_t cut = 0;
        bool shown = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].section != section) continue;
            if (i < kept)
                shown = true;
            else if (lines[i].kind == Line::Kind::Entry)
                ++cut;
        }
        if (cut == 0) continue;
        if (!text.empty()) text += ", ";
        text +=
            shown ? "+" + std::to_string(cut) + " more" : std::string(kCutNames[section]) + " " + std::to_string(cut);
    }
    return text;
}

}  // namespace

// The builder runs at exactly the width reported, less the border, so the height allows for
// dragons wrapped at that width. Blank lines are counted too: a box of this size shows the gaps.
// Use the same clock for drawing, as an inhibitor coming back changes the number of lines.
MatchPanelSize match_panel_size(const MatchSummary& summary, double clock) {
    // The styles take no room: any palette gives the same lines.
    const Palette unstyled{};
    const std::uint32_t width = inner_width(summary, clock);
    const std::size_t rows = LineBuilder(summary, clock, width, unstyled).build().size();
    return {static_cast<std::uint16_t>(width + 2), static_cast<std::uint16_t>(std::min<std::size_t>(rows + 2, 65535))};
}

// Keeps the box at the top left of its room and never larger than it; a smaller room leads to cut
// lines in render_match_panel.
tui::Rect match_panel_box(tui::Rect room, MatchPanelSize size) {
    return tui::Rect{room.x, room.y, std::min(room.width, size.width), std::min(room.height, size.height)};
}

void render_match_panel(tui::Buffer& buf, tui::Rect area, const MatchSummary& summary, double clock,
                        const Palette& palette) {
    const tui::Rect box = area.intersection(buf.area());
    tui::Block{.title = " Match "}.render(box, buf);
    const tui::Rect inner = tui::Block::inner(box);
    // Also keeps inner.height - 1 below from wrapping around.
    if (inner.height == 0) return;
    std::vector<Line> lines = LineBuilder(summary, clock, inner.width, palette).build();
    if (lines.size() > inner.height) {
        // The gaps between sections go first.
        std::erase_if(lines, [](const Line& line) { return line.kind == Line::Kind::Blank; });
    }
    std::size_t kept = lines.size();
    if (kept > inner.height) {
        // Room for the count; a heading or a gap does not end what is kept.
        kept = inner.height - 1U;
        // With 5 rows inside and 8 lines, 4 are kept at first; if the fourth is the heading
        // "Dead", 3 remain and that section is counted as left out whole. If nothing fits above
        // it, kept reaches 0 and the count is the only line.
        while (kept > 0 && lines[kept - 1].kind != Line::Kind::Entry && lines[kept - 1].kind != Line::Kind::Note)
            --kept;
    }
    for (std::size_t i = 0; i < kept; ++i) draw_cells(buf, inner, static_cast<std::uint32_t>(i), lines[i].cells);
    if (kept < lines.size()) {
        // Goes right under the last line kept, which can leave a row empty below it when a heading
        // was dropped.
        draw_cells(buf, inner, static_cast<std::uint32_t>(kept),
                   {Cell{0, inner.width, cut_line(lines, kept), palette.muted}});
    }
}

}  // namespace lanewatch
