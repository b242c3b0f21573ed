/*
 * Draws each widget into a small buffer and compares the rows as text, then looks at single cells
 * where styles matter. The template helper accepts any type with a matching render method, so the
 * tests for blocks, paragraphs, lists and tables can share it. Widgets that hold a block draw
 * their contents in the area inside its border, and what does not fit there is cut, not wrapped or
 * scrolled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/buffer.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/clear.hpp"
#include "tui/widgets/list.hpp"
#include "tui/widgets/paragraph.hpp"
#include "tui/widgets/table.hpp"

using namespace lanewatch::tui;
using Lines = std::vector<std::string>;

namespace {

template <class Widget>
Lines render(const Widget& w, std::uint16_t width, std::uint16_t height) {
    Buffer buf(Rect{0, 0, width, height});
    w.render(buf.area(), buf);
    return buf.lines();
}

}  // namespace

TEST(TuiBlock, BordersAndTitleAtSeveralSizes) {
    const Block block{.title = " Events ", .title_style = fg(Color::White), .border_style = fg(Color::Cyan)};
    // The title starts right after the corner and replaces part of the top border; the line fills
    // whatever is left up to the far corner.
    EXPECT_EQ(render(block, 13, 3), (Lines{"┌ Events ───┐", "│           │", "└───────────┘"}));
    EXPECT_EQ(render(block, 6, 2), (Lines{"┌ Eve┐", "└────┘"}));  // title cut at the corner
    EXPECT_EQ(render(block, 2, 2), (Lines{"┌┐", "└┘"}));
    // A buffer without rows gives an empty list, which is different from a list of empty strings.
    EXPECT_EQ(render(block, 0, 0), Lines{});
    EXPECT_EQ(render(Block{}, 4, 3), (Lines{"┌──┐", "│  │", "└──┘"}));

    Buffer buf(Rect{0, 0, 13, 3});
    block.render(buf.area(), buf);
    EXPECT_EQ(buf.at(0, 0).style, fg(Color::Cyan));
    EXPECT_EQ(buf.at(2, 0).style, fg(Color::White));
    EXPECT_EQ(buf.at(12, 2).style, fg(Color::Cyan));
    // The inside of the block is not painted, so contents drawn earlier or later keep their own
    // style.
    EXPECT_EQ(buf.at(5, 1).style, Style{});
    EXPECT_EQ(Block::inner(Rect{0, 0, 13, 3}), (Rect{1, 1, 11, 1}));
}

TEST(TuiBlock, AnAreaBeyondTheBufferIsCutToItFirst) {
    Buffer buf(Rect{0, 0, 8, 4});
    Block{.title = " T "}.render(Rect{2, 1, 10, 2}, buf);
    // Columns 2 to 11 are cut to 2 to 7 before drawing, so the right border appears at column 7.
    // Clipping cell by cell would leave the box open on that side.
    EXPECT_EQ(buf.lines(), (Lines{"        ", "  ┌ T ─┐", "  └────┘", "        "}));
}

TEST(TuiParagraph, AlignmentAndCutting) {
    struct Case {
        Alignment alignment;
        Lines expected;
    };
    const std::vector<Line> lines{"ab", "abcdefgh", Line("xy", {})};
    // Centring "ab" in 6 columns puts (6 - 2) / 2 = 2 blanks before it. A line that is too long
    // starts at the left edge under each alignment and loses its end.
    const Case cases[] = {
        {Alignment::Left, {"ab    ", "abcdef", "xy    "}},
        {Alignment::Center, {"  ab  ", "abcdef", "  xy  "}},
        {Alignment::Right, {"    ab", "abcdef", "    xy"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(Paragraph{.lines = lines, .alignment = c.alignment}, 6, 3), c.expected);
    }
    // A line's own alignment wins over the paragraph's default; rows beyond the area are cut.
    Line right("r");
    right.alignment = Alignment::Right;
    EXPECT_EQ(render(Paragraph{.lines = {right, "a", "b"}}, 3, 2), (Lines{"  r", "a  "}));
    EXPECT_EQ(render(Paragraph{.lines = {"abc"}}, 0, 0), Lines{});
}

TEST(TuiParagraph, SpansKeepTheirStylesInsideABlock) {
    const Paragraph p{.lines = {Line(std::vector<Span>{{"CS: ", fg(Color::DarkGray)}, {"87", fg(Color::White).with_bold()}})},
                      .alignment = Alignment::Center,
                      .block = Block{.title = " x "}};
    Buffer buf(Rect{0, 0, 10, 3});
    p.render(buf.area(), buf);
    EXPECT_EQ(buf.lines(), (Lines{"┌ x ─────┐", "│ CS: 87 │", "└────────┘"}));
    // The inner area is 8 columns wide and the text 6, so it starts at x = 1 + 1 = 2. "CS: " takes
    // 4 columns, which puts "87" at x = 6.
    EXPECT_EQ(buf.at(2, 1).style, fg(Color::DarkGray));
    EXPECT_EQ(buf.at(6, 1).style, fg(Color::White).with_bold());
}

TEST(TuiList, LinesFromTheTopCutAtTheBottomAndEdge) {
    const List list{.items = {"one", "two", "three-long"}};
    EXPECT_EQ(render(list, 5, 2), (Lines{"one  ", "two  "}));
    EXPECT_EQ(render(list, 5, 4), (Lines{"one  ", "two  ", "three", "     "}));
    // The border uses up both rows, so the item has no row left and must not overwrite the border.
    EXPECT_EQ(render(List{.items = {"a"}, .block = Block{}}, 3, 2), (Lines{"┌─┐", "└─┘"}));
    EXPECT_EQ(render(list, 0, 3), (Lines{"", "", ""}));
}

TEST(TuiTable, FixedWidthsSpacingRightAlignmentAndCutting) {
    Line level("30");
    level.alignment = Alignment::Right;
    Line big("1234567");
    big.alignment = Alignment::Right;
    const Table table{
        .header = TableRow{.cells = {{"Name"}, {"Lvl"}}, .style = Style{}.with_bold()},
        .rows = {TableRow{.cells = {{"Alexandra"}, {level}}},
                 TableRow{.cells = {{"Bo", fg(Color::Red)}, {big}}},
                 TableRow{.cells = {{"Cy"}}}},
        .widths = {6, 4},
    };
    // The first column takes x = 0 to 5, one blank follows, and the second takes x = 7 to 10. "30"
    // ends at x = 10, while the overlong number keeps its leading digits despite its right
    // alignment. A row with fewer cells than columns leaves the rest blank.
    EXPECT_EQ(render(table, 12, 4), (Lines{"Name   Lvl  ", "Alexan   30 ", "Bo     1234 ", "Cy          "}));
    // Alignment uses the full column width of 4 before the area cuts it: "30" would sit at x = 9
    // and 10, outside the 9 columns, so it vanishes while "Lv" stays visible.
    EXPECT_EQ(render(table, 9, 2), (Lines{"Name   Lv", "Alexan   "}));  // last column cut by the area

    Buffer buf(Rect{0, 0, 12, 4});
    table.render(buf.area(), buf);
    EXPECT_TRUE(buf.at(0, 0).style.bold);
    EXPECT_TRUE(buf.at(11, 0).style.bold);  // the row style covers the whole row
    EXPECT_EQ(buf.at(0, 2).style.fg, Color::Red);
    EXPECT_EQ(buf.at(5, 2).style.fg, Color::Red);  // the cell style covers the whole cell
    EXPECT_EQ(buf.at(6, 2).style.fg, Color::Default);  // but not the spacing
    EXPECT_EQ(render(table, 0, 0), Lines{});
}

TEST(TuiTable, InsideABlockRowsThatDoNotFitAreDropped) {
    const Table table{.header = TableRow{.cells = {{"H"}}},
                      .rows = {TableRow{.cells = {{"a"}}}, TableRow{.cells = {{"b"}}}},
                      .widths = {3},
                      .block = Block{.title = " S "}};
    // Two rows remain inside the border. The header takes the first, so "a" fits and "b" is
    // dropped.
    EXPECT_EQ(render(table, 6, 4), (Lines{"┌ S ─┐", "│H   │", "│a   │", "└────┘"}));
}

TEST(TuiClear, ErasesTextAndStyles) {
    Buffer buf(Rect{0, 0, 4, 2});
    buf.set_string(0, 0, "abcd", fg(Color::Red));
    buf.set_string(0, 1, "efgh", fg(Color::Red));
    Clear{}.render(Rect{1, 0, 2, 2}, buf);
    EXPECT_EQ(buf.lines(), (Lines{"a  d", "e  h"}));
    // Comparing with a fresh cell shows that the red style is gone as well as the letter.
    EXPECT_EQ(buf.at(1, 1), Cell{});
}
