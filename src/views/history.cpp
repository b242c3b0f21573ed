/*
 * Draws the match history screen and supplies the text of its key help. render_history splits its
 * area into chart, table and status line, and puts one block of text over the first two when an
 * untitled table has no rows. The table part works out its column widths from the cells it gets,
 * then builds the header and rows from the columns left in view. history_table_height runs the
 * same split, so paging and drawing agree on the table's height as long as both are given the same
 * one.
 */
#include "views/history.hpp"

#include "views/help_screens.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "tui/layout.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/chart.hpp"
#include "tui/widgets/key_hint.hpp"
#include "tui/widgets/paragraph.hpp"
#include "tui/widgets/table.hpp"

namespace lanewatch {

namespace {


// Screen rows: the chart takes about 40 %, at least this many; the status line one.
constexpr std::uint32_t kChartMinHeight = 8;
constexpr std::uint16_t kStatusHeight = 1;

struct Parts {
    tui::Rect chart, table, status;
};

// The chart's 40 % is tried first and replaced by a fixed 8 rows where it comes out lower,
// provided the table's 3 rows and the status line still fit: 12 rows at least. In 15 rows, 40 % is
// 6, so the chart gets 8 and the table 6. Under 12 rows the percentage split stands.
Parts split_screen(tui::Rect area) {
    const std::array constraints{tui::Constraint::percentage(40), tui::Constraint::min(3),
                                 tui::Constraint::length(kStatusHeight)};
    auto parts = tui::split(area, tui::Direction::Vertical, constraints);
    if (parts[0].height < kChartMinHeight && area.height >= kChartMinHeight + 3 + kStatusHeight) {
        const std::array fixed{tui::Constraint::length(kChartMinHeight), tui::Constraint::min(3),
                               tui::Constraint::length(kStatusHeight)};
        parts = tui::split(area, tui::Direction::Vertical, fixed);
    }
    return {parts[0], parts[1], parts[2]};
}

// Whole numbers lose their decimals within a small tolerance for rounding error: 8.0 gives "8",
// 3.5 gives "3.5".
std::string number_label(double value) {
    return std::abs(value - std::round(value)) < 1e-9 ? fmt::format("{:.0f}", value) : fmt::format("{:.1f}", value);
}

void render_chart(tui::Buffer& buf, tui::Rect area, const HistoryScreenInput& input, const Palette& palette) {
    // Starting at 1 keeps the y axis from collapsing when there are no values or they are all
    // zero. Rounding up then gives a whole top label: a highest value of 7.3 makes the axis 0 to
    // 8, labelled 0, 4 and 8.
    double top = 1.0;
    for (const auto& [x, y] : input.values) top = std::max(top, y);
    top = std::ceil(top);
    // At least 2, since the axis starts at 1 and would have no length with one game or none.
    const double last = std::max<double>(2.0, static_cast<double>(input.games));
    const tui::Style axis = palette.dim;

    tui::Chart chart;
    // The average's own glyph tells the two lines apart where colour cannot.
    chart.datasets.push_back(tui::Dataset{.name = input.figure, .points = input.values, .style = palette.series});
    chart.datasets.push_back(tui::Dataset{
        .name = ". 10-game average", .points = input.average, .style = palette.average, .marker = "."});
    // Under three games there is no whole game number between the ends, so only the ends are
    // labelled. With 10 games the middle is (1 + 10) / 2 = 5.5, rounded to "6".
    chart.x_axis = tui::Axis{.title = "Game",
                             .style = axis,
                             .min = 1.0,
                             .max = last,
                             .labels = input.games < 3 ? std::vector<std::string>{"1", number_label(last)}
                                                       : std::vector<std::string>{"1", number_label(std::round((1.0 + last) / 2.0)),
                                                                                  number_label(last)}};
    chart.y_axis = tui::Axis{.title = input.figure,
                             .style = axis,
                             .min = 0.0,
                             .max = top,
                             .labels = {"0", number_label(top / 2.0), number_label(top)}};
    const std::string games = input.chart_games.empty() ? std::string() : " — " + input.chart_games;
    chart.block = tui::Block{.title = " " + input.figure + " per game" + games + " ", .border_style = axis};
    chart.render(area, buf);
}

tui::Style tone_style(HistoryTone tone, const Palette& palette) {
    switch (tone) {
        case HistoryTone::Win: return palette.win;
        case HistoryTone::Loss: return palette.loss;
        case HistoryTone::Plain: break;
    }
    return {};
}

// The columns' widths in `width` cells: each at its width, then the room left widens them
// towards their full widths, first columns first.
std::vector<std::uint16_t> column_widths(const std::vector<HistoryColumn>& columns, std::uint32_t width) {
    std::vector<std::uint16_t> widths;
    // Counts the one-cell gaps between columns first; the loop below adds the columns themselves.
    std::uint32_t used = columns.empty() ? 0 : static_cast<std::uint32_t>(columns.size() - 1);
    for (const auto& c : columns) {
        widths.push_back(c.width);
        used += c.width;
    }
    // Spare columns are left out until the others fit; then each comes in, in order, while
    // there is room for it and its gap.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].spare) continue;
        widths[i] = 0;
        // A column left out gives back its gap as well as its width.
        used -= columns[i].width + 1u;
    }
    // Worked through at width 30 for widths 5 (full 10), 8 (spare) and 6: 21 cells are used with
    // gaps, 12 without the spare one, so room is 18. The spare column takes 9, the first widens by
    // 5, and 4 cells stay over: 10, 8, 6.
    std::uint32_t room = width > used ? width - used : 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A spare column that does not fit is passed over without ending the loop, so a narrower
        // one after it can still come in.
        if (!columns[i].spare || room < columns[i].width + 1u) continue;
        widths[i] = columns[i].width;
        room -= columns[i].width + 1u;
    }
    // Columns that widen in part go first: a whole one takes what is left after them.
    for (bool whole : {false, true}) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto& c = columns[i];
            // Testing full_width against width first keeps the subtraction below from wrapping,
            // and covers columns that leave full_width at 0. A width of 0 marks a column left out,
            // which must not be brought back here.
            if (c.whole != whole || c.full_width <= c.width || widths[i] == 0) continue;
            const std::uint32_t want = c.full_width - c.width;
            // With 4 cells left and 5 wanted, a whole column stays as it is, while one that widens
            // in part would take the 4.
            if (whole && room < want) continue;
            const std::uint32_t take = std::min(room, want);
            widths[i] = static_cast<std::uint16_t>(widths[i] + take);
            room -= take;
        }
    }
    return widths;
}

void render_table(tui::Buffer& buf, tui::Rect area, const HistoryScreenInput& input, const Palette& palette) {
    if (area.height == 0) return;
    // Looks at all the rows handed in, from the scroll position down, so the note can appear for a
    // late row below the screen's edge.
    const bool any_late = std::any_of(input.rows.begin(), input.rows.end(),
                                      [](const HistoryTableRow& row) { return row.joined_late; });
    const std::string heading =
        !input.table_title.empty() ? input.table_title : fmt::format("Games ({}), newest first", input.total_rows);
    std::string above = heading;
    if (any_late) above += std::string("   ") + kJoinedLateNote;
    if (!input.table_note.empty()) above += "   " + input.table_note;
    tui::Paragraph title{{tui::Line(std::move(above), palette.dim)}};
    title.render(tui::Rect{area.x, area.y, area.width, 1}, buf);
    // The title has used one row; the early return on height 0 is what keeps this subtraction from
    // wrapping.
    area = tui::Rect{area.x, static_cast<std::uint16_t>(area.y + 1), area.width, static_cast<std::uint16_t>(area.height - 1)};

    // The columns shown at this width.
    const std::vector<std::uint16_t> widths = column_widths(input.columns, area.width);
    std::vector<std::size_t> shown_columns;
    tui::Table table;
    for (std::size_t c = 0; c < input.columns.size(); ++c) {
        // A width of 0 means there is no room for the column. Header and cells both go by
        // shown_columns, so they stay in step with table.widths.
        if (widths[c] == 0) continue;
        shown_columns.push_back(c);
        table.widths.push_back(widths[c]);
    }
    tui::TableRow header;
    for (const std::size_t c : shown_columns) {
        const HistoryColumn& column = input.columns[c];
        tui::Line line(column.title);
        line.alignment = column.right ? tui::Alignment::Right : tui::Alignment::Left;
        header.cells.push_back(tui::TableCell{std::move(line), {}});
    }
    header.style = palette.strong.with_bold();
    table.header = std::move(header);
    const std::size_t shown = std::min<std::size_t>(input.rows.size(), area.height);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& row = input.rows[i];
        tui::TableRow out;
        out.style = tone_style(row.tone, palette);
        for (const std::size_t c : shown_columns) {
            // A row may have fewer cells than there are columns; what it lacks at the end is left
            // out.
            if (c >= row.cells.size()) break;
            std::string text = row.cells[c].empty() ? std::string("—") : row.cells[c];
            // The others get a space there, so the figures stay aligned.
            if (any_late && input.columns[c].marks_late) text += row.joined_late ? kJoinedLateMark : " ";
            tui::Line line(std::move(text));
            line.alignment = input.columns[c].right ? tui::Alignment::Right : tui::Alignment::Left;
            out.cells.push_back(tui::TableCell{std::move(line), {}});
        }
        table.rows.push_back(std::move(out));
    }
    table.render(area, buf);
}

}  // namespace

// The width of 80 is arbitrary, as the split is vertical. A table part of 6 rows gives 4, and the
// result is at least 1, so a caller paging by it still moves on a tiny screen.
std::size_t history_table_height(std::uint16_t screen_height) {
    const Parts parts = split_screen(tui::Rect{0, 0, 80, screen_height});
    // Less the title and the header row.
    return parts.table.height > 2 ? parts.table.height - 2u : 1u;
}

void render_history(tui::Buffer& buf, tui::Rect area, const HistoryScreenInput& input, const Palette& palette) {
    const Parts parts = split_screen(area);
    // A table with its own title is drawn even without rows, under its chart; the text replaces
    // only the games' own table.
    if (input.total_rows == 0 && input.table_title.empty()) {
        tui::Paragraph text;
        for (const auto& line : input.empty_text) text.lines.emplace_back(line);
        text.block = tui::Block{.title = " Match history ", .border_style = palette.dim};
        // The block covers the chart's and the table's space together and stops above the status
        // line.
        text.render(tui::Rect{area.x, area.y, area.width, static_cast<std::uint16_t>(area.height - parts.status.height)},
                    buf);
    } else {
        render_chart(buf, parts.chart, input, palette);
        render_table(buf, parts.table, input, palette);
    }
    tui::Paragraph status{{tui::Line(input.status, palette.dim)}};
    // The key hint is drawn first and returns the area left beside it, which bounds the status
    // text.
    status.render(tui::render_key_hint(buf, parts.status, input.key_hint, palette.muted), buf);
}

tui::HelpContent history_help(std::string_view path_text) {
    // The second field stays empty because the keys are not listed here. The last note is a blank
    // line that sets the path apart from the notice, which is appended below in lines of the
    // notes' width.
    tui::HelpContent help{" Keys: match history ",
                          {},
                          {"vs Opp: your CS/min less your lane opponent's in that game (+: more than theirs).",
                           "CS@10 and CS@15 read against the lane's maximum then: 82/107.", kDiffAt10Note,
                           "The figures (b) are medians over finished matches; the chart shows the games of the",
                           "mode in its title (Summoner's Rift's unless --mode names another).",
                           "Each match is added when it ends (--no-history turns it off).",
                           "History file: " + std::string(path_text), ""}};
    for (std::string& line : note_lines(kNotice)) help.notes.push_back(std::move(line));
    return help;
}

}  // namespace lanewatch
