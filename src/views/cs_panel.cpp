/*
 * Draws the CS-per-minute chart and lays a small box of current figures over its upper left part.
 * render_cs_panel first works out the axis ranges from the game time, both histories and the
 * guides, then hands the points to a tui::Chart. draw_overlay has to come after the chart, which
 * would otherwise paint over its text. The histories already hold rates, while the guide curves
 * hold CS totals and pass through rates_of. With no samples and no guide curve, only an empty dim
 * box is drawn.
 */
#include "views/cs_panel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tui/text.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/chart.hpp"
#include "tui/widgets/clear.hpp"
#include "views/clock.hpp"

namespace lanewatch {

namespace {


// Cells counted from the panel's outer corner; draw_overlay cuts the box down where the panel is
// too small for it.
constexpr std::uint32_t kOverlayWidth = 24;
constexpr std::uint32_t kOverlayLeft = 5;
constexpr std::uint32_t kOverlayTop = 1;

// A NaN candidate never wins.
double max_ignoring_nan(double current, double candidate) {
    // A comparison with NaN is false, so `current` stays. A NaN in `current` would stay too, which
    // is why the running maxima start from 0.0.
    return candidate > current ? candidate : current;
}

// "m:ss" of a span given in minutes: whole minutes, then the fraction's whole seconds.
std::string minutes_label(double minutes) {
    double whole = 0.0;
    const double fraction = std::modf(minutes, &whole);
    // 6.25 minutes splits into 6 and 0.25, giving 15 seconds and "6:15". The clamp keeps the
    // seconds field between 00 and 59.
    const std::int64_t seconds = std::clamp<std::int64_t>(whole_seconds(fraction * 60.0), 0, 59);
    return fmt::format("{}:{:02}", whole_seconds(whole), seconds);
}

// ceil(m) as an unsigned count, saturating; at least 10 so a quiet early game keeps a sane scale.
std::uint64_t vertical_extent(double max_cs_per_min) {
    // Converting to unsigned is defined only from 0 to below 2^64. The caller's maximum starts at
    // 0.0 and skips NaN, so only the upper end needs a test. A rate of 7.2 becomes 8 and then 10;
    // 10.3 becomes 11.
    const double ceiling = std::ceil(max_cs_per_min);
    constexpr double kLimit = 18446744073709551616.0;  // 2^64
    const std::uint64_t y =
        ceiling >= kLimit ? std::numeric_limits<std::uint64_t>::max() : static_cast<std::uint64_t>(ceiling);
    return y <= 10 ? 10 : y;
}

std::vector<std::pair<double, double>> points_of(const std::vector<CsSample>& history) {
    std::vector<std::pair<double, double>> points;
    points.reserve(history.size());
    for (const CsSample& sample : history) {
        points.emplace_back(sample.minute, sample.cs_per_min);
    }
    return points;
}

// A curve of CS as CS per minute, the chart's unit; the first point at 0:30 keeps it finite.
std::vector<std::pair<double, double>> rates_of(std::span<const CsAtMinute> curve) {
    std::vector<std::pair<double, double>> points;
    points.reserve(curve.size());
    for (const CsAtMinute& point : curve) {
        // Leaves out minute 0, which would divide by zero, and a NaN minute, for which the test is
        // false. 45 CS at minute 6 becomes 7.5.
        if (point.minute > 0.0) points.emplace_back(point.minute, point.cs / point.minute);
    }
    return points;
}

// "+6", "-3", "±0": the CS shown against the usual, to the nearest whole CS.
std::string difference_text(std::int64_t difference) {
    if (difference == 0) return "±0";
    return fmt::format("{:+}", difference);
}

std::vector<tui::Line> overlay_lines(const CsPanelInput& input, const Palette& palette) {
    const std::int64_t cs = input.cs;
    const double game_time = input.game_time;
    const tui::Style label = palette.dim;
    const double minutes = game_time / 60.0;
    // Up to and including 0:30 the rate reads 0.0, since dividing by a tiny span would blow up a
    // few CS. 84 CS at 600 seconds is 84 / 10 = 8.4.
    const double current_rate = minutes > 0.5 ? static_cast<double>(cs) / minutes : 0.0;

    std::vector<tui::Line> lines;
    lines.emplace_back(std::vector<tui::Span>{
        {"CS: ", label},
        {std::to_string(cs), palette.strong.with_bold()},
        {fmt::format("  ({})", cs_source_label(input.source)), label},
    });
    lines.emplace_back(std::vector<tui::Span>{
        {"Time: ", label},
        {clock_text(whole_seconds(game_time)), palette.strong},
    });
    lines.emplace_back(std::vector<tui::Span>{
        {"CS/min: ", label},
        {fmt::format("{:.1f}", current_rate), palette.player.with_bold()},
    });
    lines.emplace_back(std::vector<tui::Span>{
        {"Max CS/min: ", label},
        {fmt::format("{:.1f}", input.best_cs_per_min), palette.best},
    });
    if (!input.opponent.empty()) {
        lines.emplace_back(std::vector<tui::Span>{
            {"Opp CS/min: ", label},
            {fmt::format("{:.1f}", input.opponent.back().cs_per_min), palette.opponent},
        });
    }
    // The bound keeps the difference within what llround can return, and it also drops the line
    // for NaN or infinity, which fail the comparison.
    if (input.guides && input.guides->usual_now && std::abs(*input.guides->usual_now) < 1e15) {
        // Rounded after the subtraction: 84 against 77.6 is 6.4, shown as "+6". A gap under half a
        // CS becomes 0 and takes the win colour.
        const std::int64_t difference = std::llround(static_cast<double>(cs) - *input.guides->usual_now);
        lines.emplace_back(std::vector<tui::Span>{
            {difference_text(difference), (difference < 0 ? palette.loss : palette.win).with_bold()},
            {" vs usual", label},
        });
    }
    return lines;
}

void draw_overlay(tui::Buffer& buf, tui::Rect area, const std::vector<tui::Line>& lines) {
    // Computed in 32 bits: near the coordinate limit the nominal overlay would not fit a Rect.
    const tui::Rect interior = area.inner(1);
    // With area.left() at 0 and an interior ending at column 19, x0 is 5 and x1 is min(29, 19) =
    // 19, so 14 columns remain.
    const std::uint32_t x0 = std::max(area.left() + kOverlayLeft, interior.left());
    const std::uint32_t y0 = std::max(area.top() + kOverlayTop, interior.top());
    const std::uint32_t x1 = std::min(area.left() + kOverlayLeft + kOverlayWidth, interior.right());
    // Since y0 is at least area.top() + kOverlayTop, the height never exceeds lines.size(); the
    // unchecked lines[row] below depends on that.
    const std::uint32_t y1 = std::min<std::uint32_t>(area.top() + kOverlayTop + lines.size(), interior.bottom());
    if (x1 <= x0 || y1 <= y0) {
        return;
    }
    const tui::Rect target{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0),
                           static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)};
    // Removes the chart's cells first, so that curves do not show through beside shorter lines.
    tui::Clear{}.render(target, buf);
    for (std::uint16_t row = 0; row < target.height; ++row) {
        buf.set_line(target.x, static_cast<std::uint16_t>(target.y + row), lines[row], target.width);
    }
}

}  // namespace

void render_cs_panel(tui::Buffer& buf, tui::Rect area, const CsPanelInput& input, const Palette& palette) {
    // Guides that are given but hold two empty curves count as nothing to draw.
    const bool guided = input.guides && (!input.guides->usual.empty() || !input.guides->lane_max.empty());
    if (input.player.empty() && input.opponent.empty() && !guided) {
        tui::Block{.title = " CS/min ", .border_style = palette.dim}.render(area, buf);
        return;
    }

    double x_extent = max_ignoring_nan(0.0, input.game_time / 60.0);
    double highest_rate = 0.0;
    for (const auto* history : {&input.player, &input.opponent}) {
        if (!history->empty()) {
            // Only the last sample's minute is read, so the history must be in time order; the
            // rates below are scanned in full because the peak can lie anywhere.
            x_extent = max_ignoring_nan(x_extent, history->back().minute);
        }
        for (const CsSample& sample : *history) {
            highest_rate = max_ignoring_nan(highest_rate, sample.cs_per_min);
        }
    }
    std::vector<std::pair<double, double>> usual, lane_max;
    if (input.guides) {
        usual = rates_of(input.guides->usual);
        lane_max = rates_of(input.guides->lane_max);
        // The usual runs on past now, as far as the chart reaches: only what is in view counts
        // for the scale, so a long usual match does not flatten the early game.
        for (const auto& [minute, rate] : lane_max) highest_rate = max_ignoring_nan(highest_rate, rate);
        // With 5 minutes in view, a usual rate at minute 20 leaves the scale alone.
        for (const auto& [minute, rate] : usual) {
            if (minute <= std::max(x_extent, 1.0)) highest_rate = max_ignoring_nan(highest_rate, rate);
        }
    }
    // Keeps the axis from having zero length: at game time 0 its labels read "0:00", "0:30" and
    // "1:00".
    x_extent = std::max(x_extent, 1.0);
    const std::uint64_t y_extent = vertical_extent(highest_rate);

    const tui::Style axis_style = palette.dim;
    tui::Chart chart;
    // The legend and the opponent's own glyph tell the lines apart where colour cannot; the
    // guides go under the player's lines, so where they cross the player's colour wins the cell.
    if (input.guides) {
        // The curves are moved into the chart from here on, so anything that reads them, such as
        // the scale above, must run earlier.
        if (!usual.empty()) {
            chart.datasets.push_back(tui::Dataset{
                .name = std::string(input.guides->usual_legend), .points = std::move(usual), .style = palette.muted});
        }
        chart.datasets.push_back(tui::Dataset{.name = "max", .points = std::move(lane_max), .style = palette.dim});
    }
    chart.datasets.push_back(
        tui::Dataset{.name = "⠉⠒ you", .points = points_of(input.player), .style = palette.player});
    chart.datasets.push_back(tui::Dataset{
        .name = input.opponent.empty() ? "" : "x opp", .points = points_of(input.opponent), .style = palette.opponent, .marker = "x"});
    chart.x_axis = tui::Axis{
        .title = "Game Time",
        .style = axis_style,
        .min = 0.0,
        .max = x_extent,
        .labels = {"0:00", minutes_label(x_extent / 2.0), minutes_label(x_extent)},
    };
    chart.y_axis = tui::Axis{
        .title = "CS/min",
        .style = axis_style,
        .min = 0.0,
        .max = static_cast<double>(y_extent),
        .labels = {"0", std::to_string(y_extent / 2), std::to_string(y_extent)},
    };
    chart.block = tui::Block{.title = " CS/min ", .border_style = palette.player};
    chart.render(area, buf);

    draw_overlay(buf, area, overlay_lines(input, palette));
}

}  // namespace lanewatch
