#include "views/match_panel.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/text.hpp"
#include "tui/widgets/block.hpp"
#include "views/clock.hpp"

namespace lanewatch {
namespace {

constexpr std::uint32_t kLabelWidth = 12;      // "Void grubs" and two spaces
constexpr std::uint32_t kTimeWidth = 4;        // "299s", "out"
constexpr std::uint32_t kNameWidth = 17;       // a game name of 16 and a space
constexpr std::uint32_t kCountdownWidth = 10;  // "soon 4:59" and a space before it
constexpr std::uint32_t kDragonIndent = 8;     // "  ORDER "

tui::Style side_style(Side side, Side own, const Palette& palette) {
    if (own == Side::Unknown || side == Side::Unknown) return palette.muted;
    return side == own ? palette.blue_side : palette.red_side;
}

// The events panel's marks: "+" the player's side, "-" the other, none while unknown.
std::string_view side_mark(Side side, Side own) {
    if (own == Side::Unknown || side == Side::Unknown) return "";
    return side == own ? "+" : "-";
}

std::string marked_side(Side side, Side own) { return std::string(side_mark(side, own)) + side_name(side); }

std::string taken_text(const Taken& taken) {
    std::string text = std::to_string(taken.count);
    if (taken.stolen > 0) text += " (" + std::to_string(taken.stolen) + "*)";
    return text;
}

// Writes straight into the box, row by row, each text cut to its cell and to the box; rows
// past the bottom are not built at all.
class Painter {
public:
    Painter(tui::Buffer& buf, tui::Rect inner) : buf_(buf), inner_(inner) {}

    bool full() const { return row_ >= inner_.height; }
    std::uint32_t width() const { return inner_.width; }
    void next_row() { ++row_; }

    void put(std::uint32_t x, std::uint32_t width, std::string_view text, tui::Style style, bool right = false) {
        if (full() || x >= inner_.width || width == 0) return;
        width = std::min(width, inner_.width - x);
        if (right) {
            const std::size_t text_width = tui::display_width(text);
            if (text_width < width) {
                x += width - static_cast<std::uint32_t>(text_width);
                width = static_cast<std::uint32_t>(text_width);
            }
        }
        buf_.set_string(static_cast<std::uint16_t>(inner_.x + x), static_cast<std::uint16_t>(inner_.y + row_), text,
                        style, static_cast<std::uint16_t>(width));
    }

private:
    tui::Buffer& buf_;
    tui::Rect inner_;
    std::uint32_t row_ = 0;
};

class PanelPainter {
public:
    PanelPainter(tui::Buffer& buf, tui::Rect inner, const MatchSummary& summary, double clock, const Palette& palette)
        : palette_(palette),
          heading_(palette.dim.with_bold()),
          quiet_(palette.muted),
          dragon_(palette.dragon),
          p_(buf, inner),
          s_(summary),
          clock_(clock),
          column_((inner.width > kLabelWidth ? inner.width - kLabelWidth : 0) / 2) {}

    void paint() {
        table();
        deaths();
        inhibitors();
        if (!drew_) p_.put(0, p_.width(), "Nothing to show yet", quiet_);
    }

private:
    void side_row(std::string_view label, std::string_view order, tui::Style order_style, std::string_view chaos,
                  tui::Style chaos_style) {
        p_.put(0, kLabelWidth, label, {});
        p_.put(kLabelWidth, column_, order, order_style);
        p_.put(kLabelWidth + column_, column_, chaos, chaos_style);
        p_.next_row();
    }
    void counts(std::string_view label, const std::string& order, const std::string& chaos) {
        side_row(label, order, {}, chaos, {});
    }

    void table() {
        const MatchRows& r = s_.rows;
        if (!(r.kills || r.dragons || r.barons || r.heralds || r.grubs || r.turrets || r.firsts)) return;
        drew_ = true;
        side_row("", marked_side(Side::Order, s_.own_side), side_style(Side::Order, s_.own_side, palette_).with_bold(),
                 marked_side(Side::Chaos, s_.own_side), side_style(Side::Chaos, s_.own_side, palette_).with_bold());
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
                if (t.first_blood && t.first_brick) return "blood, brick";
                if (t.first_blood) return "blood";
                if (t.first_brick) return "brick";
                return "—";
            };
            side_row("First", firsts(o), {}, firsts(c), {});
        }
        // The legend only for marks of rows shown.
        const bool stolen = (r.barons && o.barons.stolen + c.barons.stolen > 0) ||
                            (r.heralds && o.heralds.stolen + c.heralds.stolen > 0) ||
                            (r.grubs && o.grubs.stolen + c.grubs.stolen > 0) ||
                            (r.dragons && stolen_dragons(o) + stolen_dragons(c) > 0);
        if (stolen) {
            p_.put(0, p_.width(), "* stolen", quiet_);
            p_.next_row();
        }
        p_.next_row();
    }

    static int stolen_dragons(const SideTally& t) {
        return static_cast<int>(std::count_if(t.dragons.begin(), t.dragons.end(), [](const Dragon& d) { return d.stolen; }));
    }

    // The count per side, then each side's dragons in the order taken, wrapped under its name.
    void dragons() {
        const Taken order{static_cast<int>(s_.order.dragons.size()), stolen_dragons(s_.order)};
        const Taken chaos{static_cast<int>(s_.chaos.dragons.size()), stolen_dragons(s_.chaos)};
        counts("Dragons", taken_text(order), taken_text(chaos));
        dragon_list(Side::Order, s_.order.dragons);
        dragon_list(Side::Chaos, s_.chaos.dragons);
        if (s_.order.soul || s_.chaos.soul) {
            const tui::Style soul = dragon_.with_bold();
            side_row("Soul", s_.order.soul.value_or(""), soul, s_.chaos.soul.value_or(""), soul);
        }
    }

    void dragon_list(Side side, const std::vector<Dragon>& list) {
        if (list.empty()) return;
        const std::uint32_t room = p_.width() > kDragonIndent ? p_.width() - kDragonIndent : 0;
        const auto mark_x = static_cast<std::uint32_t>(2 - side_mark(side, s_.own_side).size());  // the mark left of the name
        p_.put(mark_x, kDragonIndent - mark_x, marked_side(side, s_.own_side), side_style(side, s_.own_side, palette_));
        std::uint32_t used = 0;
        for (const Dragon& d : list) {
            std::string name = d.type.empty() ? std::string("Dragon") : d.type;
            if (d.stolen) name += '*';
            const auto width = static_cast<std::uint32_t>(tui::display_width(name));
            if (used > 0 && used + 1 + width > room) {
                p_.next_row();
                used = 0;
            }
            if (used > 0) ++used;
            p_.put(kDragonIndent + used, room > used ? room - used : 0, name, dragon_);
            used += width;
        }
        p_.next_row();
    }

    void heading(std::string_view text) {
        drew_ = true;
        p_.put(0, p_.width(), text, heading_);
        p_.next_row();
    }

    void deaths() {
        if (s_.deaths.empty()) return;
        heading("Dead");
        const std::uint32_t time_x = p_.width() > kTimeWidth ? p_.width() - kTimeWidth : 0;
        const std::uint32_t name_width = std::min(kNameWidth, time_x / 2);
        for (const DeadPlayer& d : s_.deaths) {
            if (p_.full()) return;
            const tui::Style name_style = d.is_active ? palette_.you : side_style(d.side, s_.own_side, palette_);
            // Each column keeps a space before the next.
            p_.put(0, name_width > 0 ? name_width - 1 : 0, std::string(side_mark(d.side, s_.own_side)) + d.name,
                   name_style);
            p_.put(name_width, time_x > name_width + 1 ? time_x - name_width - 1 : 0, d.champion, {});
            if (d.back_at) {
                p_.put(time_x, kTimeWidth, std::to_string(seconds_until(*d.back_at, clock_)) + 's', {}, true);
            } else {
                p_.put(time_x, kTimeWidth, "out", quiet_, true);
            }
            p_.next_row();
        }
        p_.next_row();
    }

    void inhibitors() {
        // Those whose countdown has ended between polls are back.
        const auto down = [&](const DownInhibitor& i) { return seconds_until(i.back_at, clock_) > 0; };
        if (std::none_of(s_.inhibitors.begin(), s_.inhibitors.end(), down)) return;
        heading("Inhibitors down");
        const std::uint32_t time_x = p_.width() > kCountdownWidth ? p_.width() - kCountdownWidth : 0;
        for (const DownInhibitor& i : s_.inhibitors) {
            if (p_.full()) return;
            if (!down(i)) continue;
            std::uint32_t x = 0;
            if (i.side != Side::Unknown) {
                const std::string side = marked_side(i.side, s_.own_side);
                p_.put(0, time_x, side, side_style(i.side, s_.own_side, palette_));
                x = static_cast<std::uint32_t>(side.size()) + 1;  // "+ORDER "
            }
            const std::string_view lane = i.lane != Lane::Unknown ? std::string_view(lane_name(i.lane)) : i.object;
            p_.put(x, time_x > x ? time_x - x : 0, x == 0 && lane.empty() ? "inhibitor" : lane, {});
            const std::string countdown = clock_text(seconds_until(i.back_at, clock_));
            p_.put(time_x, kCountdownWidth, countdown, {}, true);
            if (i.soon) {
                const std::uint32_t soon_x = p_.width() - static_cast<std::uint32_t>(countdown.size()) - 5;
                if (p_.width() >= countdown.size() + 5) p_.put(soon_x, 5, "soon ", palette_.warning);
            }
            p_.next_row();
        }
        p_.next_row();
    }

    const Palette& palette_;
    tui::Style heading_;
    tui::Style quiet_;
    tui::Style dragon_;
    Painter p_;
    const MatchSummary& s_;
    double clock_;
    std::uint32_t column_;
    bool drew_ = false;
};

}  // namespace

void render_match_panel(tui::Buffer& buf, tui::Rect area, const MatchSummary& summary, double clock,
                        const Palette& palette) {
    const tui::Rect box = area.intersection(buf.area());
    tui::Block{.title = " Match "}.render(box, buf);
    PanelPainter(buf, tui::Block::inner(box), summary, clock, palette).paint();
}

}  // namespace lanewatch
