/*
 * Renders charts into a small in-memory buffer and compares the resulting rows of text, so each
 * expected picture pins down the exact column of an axis, label, braille dot or legend. The render
 * helper does the drawing, and axes_only supplies a labelled chart that tests extend with a block
 * or datasets. Where colours matter, a test keeps its own Buffer, because the helper returns text
 * and drops the styles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/widgets/chart.hpp"

using namespace lanewatch::tui;
using Lines = std::vector<std::string>;

namespace {

Lines render(const Chart& chart, std::uint16_t width, std::uint16_t height) {
    Buffer buf(Rect{0, 0, width, height});
    chart.render(buf.area(), buf);
    return buf.lines();
}

// The labels are plain text, placed by their position in the list and not by a value. The range
// only matters for plotting points, such as (2, 10) landing in the top right corner.
Chart axes_only() {
    Chart c;
    c.x_axis = Axis{.title = "Game Time", .style = fg(Color::DarkGray), .min = 0, .max = 2, .labels = {"0:00", "1:00", "2:00"}};
    c.y_axis = Axis{.title = "CS/min", .style = fg(Color::DarkGray), .min = 0, .max = 10, .labels = {"0", "5", "10"}};
    return c;
}

}  // namespace

TEST(TuiChart, AxesLabelsAndTitles) {
    EXPECT_EQ(render(axes_only(), 20, 8), (Lines{
                                              "CS/min              ",
                                              "10│                 ",
                                              "  │                 ",
                                              " 5│                 ",
                                              "  │                 ",
                                              " 0│        Game Time",
                                              "  └─────────────────",
                                              "   0:00  1:00   2:00",
                                          }));
}

TEST(TuiChart, LabelsAdaptToTheAreaAndItsBlock) {
    Chart c = axes_only();
    c.block = Block{.title = " CS/min ", .border_style = fg(Color::Cyan)};
    // An empty y title gives its row back to the plot. The block leaves 18 x 5 cells inside, so 3
    // plotting rows remain, just enough for the three y labels.
    c.y_axis.title.clear();
    EXPECT_EQ(render(c, 20, 7), (Lines{
                                    "┌ CS/min ──────────┐",
                                    "│10│               │",
                                    "│ 5│               │",
                                    "│ 0│      Game Time│",
                                    "│  └───────────────│",
                                    "│   0:00 1:00  2:00│",
                                    "└──────────────────┘",
                                }));
    // Crowded labels: middle ones that would touch their neighbours are left out.
    EXPECT_EQ(render(c, 16, 6), (Lines{
                                    "┌ CS/min ──────┐",
                                    "│10│           │",
                                    "│ 0│  Game Time│",
                                    "│  └───────────│",
                                    "│   0:00   2:00│",
                                    "└──────────────┘",
                                }));
}

TEST(TuiChart, DatasetsAreBrailleLinesThatCombineInACell) {
    Chart c;
    c.x_axis.max = 1.0;
    c.y_axis.max = 1.0;
    // The first dot of the line is the bottom left one, because y grows upwards while buffer rows
    // grow downwards.
    c.datasets.push_back(Dataset{.points = {{0.0, 0.0}, {1.0, 1.0}}, .style = fg(Color::Cyan)});
    // A 2 x 1 cell plotting area is a 4 x 4 dot grid: the diagonal lights one dot per column.
    EXPECT_EQ(render(c, 3, 2), (Lines{"│⡠⠊", "└──"}));

    c.datasets.push_back(Dataset{.points = {{0.0, 0.0}, {1.0, 0.0}}, .style = fg(Color::Red)});
    Buffer buf(Rect{0, 0, 3, 2});
    c.render(buf.area(), buf);
    // Dots are merged with a bitwise OR: the flat line adds the two bottom dots of each cell,
    // turning ⡠ into ⣠ and ⠊ into ⣊.
    EXPECT_EQ(buf.lines(), (Lines{"│⣠⣊", "└──"}));
    EXPECT_EQ(buf.at(1, 0).style.fg, Color::Red) << "the dataset drawn last colours the cell";
    // Column 0 holds the axis line, which must not pick up a dataset's colour.
    EXPECT_EQ(buf.at(0, 0).style, Style{});
}

TEST(TuiChart, PointsOutsideTheRangesAreClipped) {
    struct Case {
        std::vector<std::pair<double, double>> points;
        Lines expected;
    };
    const double nan = std::nan("");
    // The plot is again 4 x 4 dots. In the NaN case both neighbours lose their segment but still
    // show as single dots, at the bottom left and top right. The point (0.5, 0.5) falls between
    // two dots and takes the right and upper one, which is the left column of the second cell.
    const std::vector<Case> cases = {
        {{{0.0, 0.0}, {2.0, 2.0}}, {"│⡠⠊", "└──"}},       // cut where it leaves the range
        {{{-1.0, -1.0}, {1.0, 1.0}}, {"│⡠⠊", "└──"}},     // and where it enters it
        {{{5.0, 5.0}, {6.0, 6.0}}, {"│  ", "└──"}},       // entirely outside
        {{{0.0, 0.0}, {nan, 0.5}, {1.0, 1.0}}, {"│⡀⠈", "└──"}},  // NaN breaks the line
        {{{0.5, 0.5}}, {"│ ⠂", "└──"}},                   // a single point is one dot
        {{}, {"│  ", "└──"}},
    };
    for (const Case& k : cases) {
        Chart c;
        c.x_axis.max = 1.0;
        c.y_axis.max = 1.0;
        c.datasets.push_back(Dataset{.points = k.points});
        EXPECT_EQ(render(c, 3, 2), k.expected);
    }
}

TEST(TuiChart, TinyAndZeroSizedAreasDoNotBreak) {
    Chart c = axes_only();
    c.datasets.push_back(Dataset{.points = {{0.0, 0.0}, {2.0, 10.0}}});
    c.block = Block{};
    for (std::uint16_t w : {0, 1, 2, 3, 5}) {
        for (std::uint16_t h : {0, 1, 2, 3, 4}) {
            const Lines lines = render(c, w, h);
            // A zero width still yields h rows, each an empty string, so the row count holds for
            // each size in the loops.
            EXPECT_EQ(lines.size(), h);
        }
    }
    // Too small for a plotting area: only the y title fits.
    EXPECT_EQ(render(c, 5, 4), (Lines{"┌───┐", "│CS/│", "│   │", "└───┘"}));
}

TEST(TuiChart, NamedDatasetsGetALegend) {
    Chart c;
    c.x_axis.max = 1.0;
    c.y_axis.max = 1.0;
    // The legend depends on the name alone, so a dataset without points is listed too. It sits at
    // the right end of the top plotting row, in the dataset's own style.
    c.datasets.push_back(Dataset{.name = "me", .points = {}, .style = fg(Color::Cyan)});
    Buffer buf(Rect{0, 0, 6, 3});
    c.render(buf.area(), buf);
    EXPECT_EQ(buf.lines(), (Lines{"│   me", "│     ", "└─────"}));
    EXPECT_EQ(buf.at(4, 0).style.fg, Color::Cyan);
}
