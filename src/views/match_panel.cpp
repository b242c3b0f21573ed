#include "views/match_panel.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tui/text.hpp"
#include "tui/widgets/block.hpp"
#include "views/clock.hpp"

namespace lanewatch {
namespace {

using tui::Color;

// One cell of a row: `width` cells from `x` inside the box, the line cut to fit.
struct Cell {
    std::uint32_t x;
    std::uint32_t width;
    tui::Line line;
    bool right = false;  // aligned to the cell's right edge
};
using Row = std::vector<Cell>;

constexpr std::uint32_t kLabelWidth = 12;  // "Void grubs" and two spaces
constexpr std::uint32_t kTimeWidth = 4;    // "299s", "out"
constexpr std::uint32_t kNameWidth = 17;   // a game name of 16 and a space

const tui::Style kHeading = tui::fg(Color::DarkGray).with_bold();
const tui::Style kQuiet = tui::fg(Color::Gray);

tui::Style side_style(Side side, Side own) {
    if (own == Side::Unknown || side == Side::Unknown) return tui::fg(Color::Gray);
    return tui::fg(side == own ? Color::Blue : Color::Red);
}

std::string taken_text(const Taken& taken) {
    if (taken.stolen == 0) return std::to_string(taken.count);
    return fmt::format("{} ({}*)", taken.count, taken.stolen);
}

class RowBuilder {
public:
    RowBuilder(const MatchSummary& summary, std::uint32_t width)
        : s_(summary), width_(width), column_((width > kLabelWidth ? width - kLabelWidth : 0) / 2) {}

    std::vector<Row> build() {
        table();
        deaths();
        inhibitors();
        if (rows_.empty()) rows_.push_back({{0, width_, tui::Line("Nothing to show yet", kQuiet)}});
        return std::move(rows_);
    }

private:
    // A label and one cell per side.
    void side_row(std::string label, tui::Line order, tui::Line chaos) {
        rows_.push_back({{0, kLabelWidth, tui::Line(std::move(label))},
                         {kLabelWidth, column_, std::move(order)},
                         {kLabelWidth + column_, column_, std::move(chaos)}});
    }
    void counts(const char* label, std::string order, std::string chaos) {
        side_row(label, tui::Line(std::move(order)), tui::Line(std::move(chaos)));
    }

    void table() {
        const MatchRows& r = s_.rows;
        if (!(r.kills || r.dragons || r.barons || r.heralds || r.grubs || r.turrets || r.firsts)) return;
        side_row("", tui::Line("ORDER", side_style(Side::Order, s_.own_side).with_bold()),
                 tui::Line("CHAOS", side_style(Side::Chaos, s_.own_side).with_bold()));
        const SideTally& o = s_.order;
        const SideTally& c = s_.chaos;
        if (r.kills) counts("Kills", std::to_string(o.kills), std::to_string(c.kills));
        if (r.dragons) dragons();
        if (r.barons) counts("Barons", taken_text(o.barons), taken_text(c.barons));
        if (r.heralds) counts("Heralds", taken_text(o.heralds), taken_text(c.heralds));
        if (r.grubs) counts("Void grubs", taken_text(o.grubs), taken_text(c.grubs));
        if (r.turrets) counts("Turrets", std::to_string(o.turrets), std::to_string(c.turrets));
        if (r.firsts) {
            const auto firsts = [](const SideTally& t) {
                if (t.first_blood && t.first_brick) return std::string("blood, brick");
                if (t.first_blood) return std::string("blood");
                if (t.first_brick) return std::string("brick");
                return std::string("—");
            };
            counts("First", firsts(o), firsts(c));
        }
        if (stolen_shown_) rows_.push_back({{0, width_, tui::Line("* stolen", kQuiet)}});
        rows_.emplace_back();
    }

    // The count per side, then each side's dragons in the order taken, wrapped under its name.
    void dragons() {
        const auto stolen = [](const std::vector<Dragon>& list) {
            return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Dragon& d) { return d.stolen; }));
        };
        const Taken order{static_cast<int>(s_.order.dragons.size()), stolen(s_.order.dragons)};
        const Taken chaos{static_cast<int>(s_.chaos.dragons.size()), stolen(s_.chaos.dragons)};
        stolen_shown_ = stolen_shown_ || order.stolen > 0 || chaos.stolen > 0;
        counts("Dragons", taken_text(order), taken_text(chaos));
        for (const auto& [side, tally] : {std::pair{Side::Order, &s_.order}, std::pair{Side::Chaos, &s_.chaos}}) {
            if (!tally->dragons.empty()) dragon_list(side, tally->dragons);
        }
        if (s_.order.soul || s_.chaos.soul) {
            const auto soul = [](const std::optional<std::string>& type) {
                return type ? tui::Line(*type, tui::fg(Color::Green).with_bold()) : tui::Line("");
            };
            side_row("Soul", soul(s_.order.soul), soul(s_.chaos.soul));
        }
    }

    void dragon_list(Side side, const std::vector<Dragon>& list) {
        constexpr std::uint32_t kIndent = 8;  // "  ORDER "
        const std::uint32_t room = width_ > kIndent ? width_ - kIndent : 0;
        std::vector<tui::Span> line;
        std::uint32_t used = 0;
        bool first_line = true;
        const auto flush = [&] {
            Row row;
            if (first_line) row.push_back({2, 6, tui::Line(side_name(side), side_style(side, s_.own_side))});
            row.push_back({kIndent, room, tui::Line(std::move(line))});
            rows_.push_back(std::move(row));
            line.clear();
            used = 0;
            first_line = false;
        };
        for (const Dragon& d : list) {
            std::string name = d.type.empty() ? std::string("Dragon") : d.type;
            if (d.stolen) name += "*";
            const auto width = static_cast<std::uint32_t>(tui::display_width(name));
            if (used > 0 && used + 1 + width > room) flush();
            if (used > 0) {
                line.emplace_back(" ");
                ++used;
            }
            used += width;
            line.emplace_back(std::move(name), tui::fg(Color::Green));
        }
        flush();
    }

    void heading(const char* text) { rows_.push_back({{0, width_, tui::Line(text, kHeading)}}); }

    void deaths() {
        if (s_.deaths.empty()) return;
        heading("Dead");
        const std::uint32_t time_x = width_ > kTimeWidth ? width_ - kTimeWidth : 0;
        const std::uint32_t name_width = std::min(kNameWidth, time_x / 2);
        for (const DeadPlayer& d : s_.deaths) {
            const tui::Style name_style =
                d.is_active ? tui::fg(Color::LightBlue).with_bold() : side_style(d.side, s_.own_side);
            tui::Line time = d.respawn_in ? tui::Line(fmt::format("{}s", *d.respawn_in)) : tui::Line("out", kQuiet);
            // Each column keeps a space before the next.
            rows_.push_back({{0, name_width > 0 ? name_width - 1 : 0, tui::Line(d.name, name_style)},
                             {name_width, time_x > name_width + 1 ? time_x - name_width - 1 : 0, tui::Line(d.champion)},
                             {time_x, std::min(kTimeWidth, width_), std::move(time), true}});
        }
        rows_.emplace_back();
    }

    void inhibitors() {
        if (s_.inhibitors.empty()) return;
        heading("Inhibitors down");
        constexpr std::uint32_t kCountdownWidth = 10;  // "soon 4:59"
        const std::uint32_t time_x = width_ > kCountdownWidth ? width_ - kCountdownWidth : 0;
        for (const DownInhibitor& i : s_.inhibitors) {
            std::vector<tui::Span> where;
            if (i.side != Side::Unknown) where.emplace_back(side_name(i.side), side_style(i.side, s_.own_side));
            const std::string lane = i.lane != Lane::Unknown ? lane_name(i.lane) : i.object;
            if (!lane.empty()) where.emplace_back((where.empty() ? "" : " ") + lane);
            if (where.empty()) where.emplace_back("inhibitor");
            std::vector<tui::Span> countdown;
            if (i.soon) countdown.emplace_back("soon ", tui::fg(Color::Yellow));
            countdown.emplace_back(clock_text(i.respawn_in));
            rows_.push_back({{0, time_x, tui::Line(std::move(where))},
                             {time_x, std::min(kCountdownWidth, width_), tui::Line(std::move(countdown)), true}});
        }
        rows_.emplace_back();
    }

    const MatchSummary& s_;
    std::uint32_t width_;
    std::uint32_t column_;
    bool stolen_shown_ = false;
    std::vector<Row> rows_;
};

void draw_row(tui::Buffer& buf, tui::Rect inner, std::uint16_t y, const Row& row) {
    for (const Cell& cell : row) {
        if (cell.x >= inner.width || cell.width == 0) continue;
        const std::uint32_t width = std::min(cell.width, inner.width - cell.x);
        std::uint32_t x = inner.x + cell.x;
        if (cell.right) {
            const std::size_t text_width = cell.line.width();
            if (text_width < width) x += width - static_cast<std::uint32_t>(text_width);
        }
        const std::uint32_t room = inner.x + cell.x + width - x;
        buf.set_line(static_cast<std::uint16_t>(x), y, cell.line, static_cast<std::uint16_t>(room));
    }
}

}  // namespace

void render_match_panel(tui::Buffer& buf, tui::Rect area, const MatchSummary& summary) {
    const tui::Rect box = area.intersection(buf.area());
    tui::Block{.title = " Match "}.render(box, buf);
    const tui::Rect inner = tui::Block::inner(box);
    const std::vector<Row> rows = RowBuilder(summary, inner.width).build();
    for (std::size_t i = 0; i < rows.size() && i < inner.height; ++i) {
        draw_row(buf, inner, static_cast<std::uint16_t>(inner.y + i), rows[i]);
    }
}

}  // namespace lanewatch
