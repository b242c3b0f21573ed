/*
 * Draws a line chart into a character buffer. Chart::render clips the area to the buffer, takes
 * off the block's borders and works out the rows and columns of titles, labels, axis lines and
 * plot from what is left. draw_datasets turns the data into dots: clip() cuts a segment to the
 * axis ranges, Scale maps it to dot positions, and DotGrid rasterises it and remembers which
 * dataset owns each cell. Axes, labels, titles and legend are written after the plot, because
 * later writes replace what is already in a cell.
 */
#include "tui/widgets/chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lanewatch::tui {

namespace {

// Braille dot bits by column (0, 1) and row (0..3) within a cell.
constexpr std::uint8_t kDotBits[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

// A canvas of Braille dots, stored row by row with one byte per cell. The datasets share one grid,
// so their bits merge before a glyph is chosen. An owner entry has meaning only where bits is
// non-zero: it starts at 0, which is also a valid dataset index.
struct DotGrid {
    int width = 0;   // cells
    int height = 0;  // cells
    std::vector<std::uint8_t> bits;
    std::vector<std::uint16_t> owner;  // dataset that last put a dot in the cell

    DotGrid(int w, int h)
        : width(w), height(h), bits(static_cast<std::size_t>(w * h), 0), owner(static_cast<std::size_t>(w * h), 0) {}

    void dot(int gx, int gy, std::uint16_t dataset) {
        if (gx < 0 || gy < 0 || gx >= width * 2 || gy >= height * 4) {
            return;
        }
        const auto ux = static_cast<unsigned>(gx);
        const auto uy = static_cast<unsigned>(gy);
        // On a grid 10 cells wide, dot (5, 6) falls in cell 1 * 10 + 2 = 12, at column 1, row 2
        // inside it, so bit 0x20 is set.
        const std::size_t cell = std::size_t{uy / 4} * static_cast<unsigned>(width) + ux / 2;
        bits[cell] |= kDotBits[ux % 2][uy % 4];
        owner[cell] = dataset;
    }

    // Bresenham's algorithm in integers. Both ends are drawn, and equal ends give a single dot.
    void line(int x0, int y0, int x1, int y1, std::uint16_t dataset) {
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        while (true) {
            dot(x0, y0, dataset);
            if (x0 == x1 && y0 == y1) {
                break;
            }
            // e2 is taken once, before either step, so one pass can move on both axes. From (0, 0)
            // to (2, 1) err starts at 1 and the dots are (0, 0), (1, 1) and (2, 1).
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
};

// Clips the segment p0-p1 to [x0, x1] x [y0, y1] (Liang-Barsky); false when nothing is left.
bool clip(double& ax, double& ay, double& bx, double& by, double x0, double x1, double y0, double y1) {
    // t0 and t1 bound the part of the segment that is kept, as fractions of its length. For x from
    // -1 to 3 clipped to [0, 2], the left edge raises t0 to 1/4 and the right edge lowers t1 to
    // 3/4, which gives x from 0 to 2.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge, or a single point, never crosses it: it is either
        // wholly outside or not limited by it. Handling it here also avoids a division by zero.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // The new start is held back until the new end is computed, because the end is also measured
    // from the old start.
    const double nax = ax + t0 * dx;
    const double nay = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = nax;
    ay = nay;
    return true;
}

// Maps one axis's values onto dot positions: lo to 0, hi to dots - 1, rounded to the nearest
// dot; a zero-length range maps everything to 0.
struct Scale {
    double lo = 0.0;
    double factor = 0.0;

    // With the range 0 to 1 over 20 dots the factor is 19, so 0.5 gives 9.5 + 0.5 and lands on dot
    // 10.
    Scale(double min, double max, int dots) : lo(min), factor(max > min && dots > 1 ? (dots - 1) / (max - min) : 0.0) {}
    int operator()(double v) const { return static_cast<int>((v - lo) * factor + 0.5); }  // v is within range
};

void draw_datasets(const Chart& chart, int px, int py, int pw, int ph, Buffer& buf) {
    DotGrid grid(pw, ph);
    const Axis& xa = chart.x_axis;
    const Axis& ya = chart.y_axis;
    const int gh = ph * 4;
    const Scale sx(xa.min, xa.max, pw * 2);
    const Scale sy(ya.min, ya.max, gh);
    auto inside = [&](double x, double y) { return x >= xa.min && x <= xa.max && y >= ya.min && y <= ya.max; };
    for (std::size_t d = 0; d < chart.datasets.size(); ++d) {
        const auto& points = chart.datasets[d].points;
        const auto id = static_cast<std::uint16_t>(d);
        for (std::size_t i = 0; i < points.size(); ++i) {
            double ax = points[i].first;
            double ay = points[i].second;
            if (std::isnan(ax) || std::isnan(ay)) {
                continue;
            }
            // A point without a usable successor becomes a segment of zero length, so the last
            // point, or one just before a NaN, still shows as a dot.
            const bool has_next = i + 1 < points.size() && !std::isnan(points[i + 1].first) &&
                                  !std::isnan(points[i + 1].second);
            double bx = has_next ? points[i + 1].first : ax;
            double by = has_next ? points[i + 1].second : ay;
            if (!(inside(ax, ay) && inside(bx, by)) && !clip(ax, ay, bx, by, xa.min, xa.max, ya.min, ya.max)) {
                continue;
            }
            // Dot rows count downwards while y grows upwards, hence the flip: y.min lands on row
            // gh - 1 and y.max on row 0.
            grid.line(sx(ax), gh - 1 - sy(ay), sx(bx), gh - 1 - sy(by), id);
        }
    }
    // Most of the grid is empty: skip it eight cells at a time.
    const auto columns = static_cast<std::size_t>(pw);
    for (int cy = 0; cy < ph; ++cy) {
        const std::size_t row = static_cast<std::size_t>(cy) * columns;
        const std::uint8_t* bits = grid.bits.data() + row;
        for (std::size_t cx = 0; cx < columns;) {
            // Fewer than eight cells left are checked singly, so the read stays inside the row.
            // memcpy is used because cx moves by one after a non-empty word, and the next read may
            // start at an unaligned address.
            if (cx + 8 <= columns) {
                std::uint64_t word;
                std::memcpy(&word, bits + cx, 8);
                if (word == 0) {
                    cx += 8;
                    continue;
                }
            }
            const std::uint8_t dots = bits[cx];
            if (dots != 0) {
                // U+2800 + dots in UTF-8: E2, A0 + the top two bits, 80 + the low six.
                const char symbol[3] = {'\xE2', static_cast<char>(0xA0 | (dots >> 6)),
                                        static_cast<char>(0x80 | (dots & 0x3F))};
                const Dataset& owner = chart.datasets[grid.owner[row + cx]];
                buf.set_cell(static_cast<std::uint16_t>(px + static_cast<int>(cx)), static_cast<std::uint16_t>(py + cy),
                             owner.marker.empty() ? std::string_view(symbol, 3) : std::string_view(owner.marker),
                             owner.style);
            }
            ++cx;
        }
    }
}

// Writes text at column x (which may lie left of the area) of row y, cut to [left, right).
void put(Buffer& buf, int x, int y, int left, int right, std::string_view text, Style style) {
    // Past this check x lies in [left, right), so the casts cannot wrap and the width passed on is
    // at least 1.
    if (x < left || x >= right) {
        return;
    }
    buf.set_string(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), text, style,
                   static_cast<std::uint16_t>(right - x));
}

}  // namespace

void Chart::render(Rect area, Buffer& buf) const {
    Rect r = area.intersection(buf.area());
    if (block) {
        block->render(r, buf);
        r = Block::inner(r);
    }
    if (r.empty()) {
        return;
    }
    const int left = r.x;
    const int right = static_cast<int>(r.right());
    const int top = r.y;
    const int bottom = static_cast<int>(r.bottom());

    // An example without a block: in 40 x 12 cells at (0, 0), with a y title, x labels and y
    // labels two wide, the gutter is 2, plot_top 1, label_row 11, axis_row 10, axis_col 2 and
    // plot_left 3, which leaves a plot of 37 x 9.
    int gutter = 0;
    for (const std::string& label : y_axis.labels) {
        gutter = std::max(gutter, static_cast<int>(display_width(label)));
    }
    const int plot_top = top + (y_axis.title.empty() ? 0 : 1);
    const int label_row = x_axis.labels.empty() ? bottom : bottom - 1;
    const int axis_row = label_row - 1;
    const int axis_col = left + gutter;
    const int plot_left = axis_col + 1;
    const int plot_w = std::max(0, right - plot_left);
    const int plot_h = std::max(0, axis_row - plot_top);

    if (plot_w > 0 && plot_h > 0) {
        draw_datasets(*this, plot_left, plot_top, plot_w, plot_h, buf);
    }

    if (!y_axis.title.empty()) {
        put(buf, left, top, left, right, y_axis.title, y_axis.style);
    }
    if (axis_col < right) {
        for (int y = plot_top; y < axis_row; ++y) {
            buf.set_cell(static_cast<std::uint16_t>(axis_col), static_cast<std::uint16_t>(y), "│", y_axis.style);
        }
    }
    // In a very short area axis_row can lie above plot_top or even be negative, and then the line
    // is left out.
    if (axis_row >= plot_top && axis_row < bottom) {
        if (plot_left < right) {
            buf.set_run(static_cast<std::uint16_t>(plot_left), static_cast<std::uint16_t>(axis_row),
                        static_cast<std::uint16_t>(right - plot_left), "─", x_axis.style);
        }
        put(buf, axis_col, axis_row, left, right, "└", x_axis.style);
    }

    // y labels, bottom (first) to top (last), right-aligned against the axis. A middle label
    // that would share a row with one already placed (or with the last) is left out.
    const std::size_t ny = y_axis.labels.size();
    if (plot_h > 0 && ny > 0) {
        // Three labels on nine plot rows get offsets 0, 4 and 8 from the bottom. A single label is
        // handled apart, since ny - 1 would be a zero divisor.
        auto row_of = [&](std::size_t i) {
            const int offset = ny == 1 ? 0 : static_cast<int>(std::lround(double(i) * (plot_h - 1) / double(ny - 1)));
            return axis_row - 1 - offset;
        };
        int previous = axis_row;
        for (std::size_t i = 0; i < ny; ++i) {
            const int row = row_of(i);
            const bool last = i + 1 == ny;
            // Rows must move strictly upwards. On a plot one row high the first label takes the
            // row and the last is skipped too.
            if (row >= previous || (!last && i > 0 && row <= row_of(ny - 1))) {
                continue;
            }
            const std::string& label = y_axis.labels[i];
            put(buf, axis_col - static_cast<int>(display_width(label)), row, left, std::min(axis_col, right), label,
                y_axis.style);
            previous = row;
        }
    }

    // x labels below the axis line. A middle label that would touch its neighbours (one
    // blank cell between labels at least) is left out; the first and last always show.
    const std::size_t nx = x_axis.labels.size();
    if (label_row < bottom && label_row >= top && plot_w > 0 && nx > 0) {
        // With plot_left 3, right 40 and three labels four cells wide, the starts are 3, 19 and
        // 36. A single label counts as the first, so the division is reached only with three or
        // more.
        auto start_of = [&](std::size_t i) {
            const int w = static_cast<int>(display_width(x_axis.labels[i]));
            if (nx > 1 && i + 1 == nx) {
                return std::max(plot_left, right - w);
            }
            if (i == 0) {
                return plot_left;
            }
            const int centre = plot_left + static_cast<int>(std::lround(double(i) * (plot_w - 1) / double(nx - 1)));
            return std::max(plot_left, centre - w / 2);
        };
        const int last_start = start_of(nx - 1);
        int previous_end = plot_left - 1;  // exclusive end of the label drawn before
        for (std::size_t i = 0; i < nx; ++i) {
            const int start = start_of(i);
            const int end = start + static_cast<int>(display_width(x_axis.labels[i]));
            const bool middle = i > 0 && i + 1 < nx;
            // Ends are exclusive, so a label starting at previous_end, or ending at last_start,
            // would touch its neighbour without a blank between.
            if (middle && (start <= previous_end || end >= last_start)) {
                continue;
            }
            put(buf, start, label_row, left, right, x_axis.labels[i], x_axis.style);
            previous_end = end;
        }
    }

    if (!x_axis.title.empty() && plot_h > 0 && plot_w > 0) {
        const int w = static_cast<int>(display_width(x_axis.title));
        // A title wider than the plot starts at plot_left and loses its end, not its beginning.
        put(buf, std::max(plot_left, right - w), axis_row - 1, left, right, x_axis.title, x_axis.style);
    }

    // Unnamed datasets take no row, and names that would reach the x axis line are left out.
    int legend_row = plot_top;
    for (const Dataset& d : datasets) {
        if (d.name.empty() || legend_row >= axis_row || plot_w <= 0) {
            continue;
        }
        const int w = static_cast<int>(display_width(d.name));
        put(buf, std::max(plot_left, right - w), legend_row, left, right, d.name, d.style);
        ++legend_row;
    }
}

}  // namespace lanewatch::tui
