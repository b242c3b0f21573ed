/*
 * Checks how text is measured and how it lands in the cell grid. Width is counted in terminal
 * columns and not in bytes or code points, and a wide symbol takes two cells, the second one
 * marked as covered. Much of the testing guards that pairing: a write or clear that hits one half
 * must also blank the other, or the grid would hold half a symbol. Writes outside the buffer are
 * clipped, and the set_string and set_line calls return the columns they used.
 */
#include <gtest/gtest.h>

#include "tui/buffer.hpp"
#include "tui/text.hpp"

using namespace lanewatch::tui;

TEST(TuiText, DisplayWidthAndCharCount) {
    struct Case {
        const char* text;
        std::size_t width;
        std::size_t chars;
    };
    // Width and character count differ on purpose: 日本 is 2 characters in 4 columns, while "e" with
    // its combining mark is 2 characters in 1 column. The invalid-byte literal is split in two
    // because "\xffb" would be read as one longer hex escape.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"—", 1, 1},            // em dash
        {"日本", 4, 2},         // wide
        {"e\u0301", 1, 2},      // combining mark joins its base
        {"⠋ Waiting", 9, 9},   // braille is narrow
        {"a\xff" "b", 3, 3},    // an invalid byte counts one
        {"\t", 0, 1},           // control characters take no cells
    };
    for (const Case& c : cases) {
        EXPECT_EQ(display_width(c.text), c.width) << c.text;
        EXPECT_EQ(char_count(c.text), c.chars) << c.text;
    }
    EXPECT_EQ((Line{std::vector<Span>{{"ab"}, {"日"}}}.width()), 4u);
    EXPECT_EQ((Line{std::vector<Span>{{"ab"}, {"cd"}}}.text()), "abcd");
    // The code points cover the four UTF-8 lengths: 1 byte for q, 2 for é, 3 for — and 日, and 4
    // for the emoji.
    const std::pair<char32_t, const char*> encodings[] = {{U'q', "q"}, {U'é', "é"}, {U'—', "—"}, {U'日', "日"}, {U'😀', "😀"}};
    for (const auto& [cp, utf8] : encodings) {
        EXPECT_EQ(to_utf8(cp), utf8);
    }
}

TEST(TuiCell, SymbolIsCutAtCharacterBoundary) {
    Cell c;
    EXPECT_EQ(c.symbol(), " ");
    c.set_symbol("e\u0301");
    EXPECT_EQ(c.symbol(), "e\u0301");
    // 5 three-byte characters = 15 bytes fit; a 6th does not, and is dropped whole.
    c.set_symbol("ééééé");  // 10 bytes
    EXPECT_EQ(c.symbol(), "ééééé");
    c.set_symbol("日日日日日日");  // 18 bytes
    EXPECT_EQ(c.symbol(), "日日日日日");
}

TEST(TuiBuffer, SetStringClipsToBufferAndMaxWidth) {
    Buffer buf(Rect{0, 0, 6, 2});
    // The string starts at x = 2 of 6 columns, so 4 of its 6 characters fit.
    EXPECT_EQ(buf.set_string(2, 0, "abcdef", fg(Color::Red)), 4);
    // The last argument caps the width at 3 columns, even though the buffer has room for 6.
    EXPECT_EQ(buf.set_string(0, 1, "abcdef", {}, 3), 3);
    EXPECT_EQ(buf.set_string(6, 0, "x", {}), 0);  // right of the buffer
    EXPECT_EQ(buf.set_string(0, 2, "x", {}), 0);  // below it
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{"  abcd", "abc   "}));
    EXPECT_EQ(buf.at(2, 0).style.fg, Color::Red);
    EXPECT_EQ(buf.at(1, 0).style.fg, Color::Default);
}

TEST(TuiBuffer, OffsetAreaUsesAbsoluteCoordinates) {
    Buffer buf(Rect{10, 5, 3, 1});
    EXPECT_EQ(buf.set_string(9, 5, "x", {}), 0);
    // Valid columns are 10 to 12, so starting at 11 leaves room for "xy". In the row text below,
    // index 0 stands for column 10.
    EXPECT_EQ(buf.set_string(11, 5, "xyz", {}), 2);
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{" xy"}));
    EXPECT_EQ(buf.at(12, 5).symbol(), "y");
}

TEST(TuiBuffer, WideSymbolsCoverTheirNeighbour) {
    Buffer buf(Rect{0, 0, 5, 1});
    // 日 takes columns 0 and 1, 本 takes 2 and 3, and 語 would need 4 and 5. Column 4 stays blank.
    EXPECT_EQ(buf.set_string(0, 0, "日本語", {}), 4);  // the third does not fit whole
    EXPECT_TRUE(buf.at(1, 0).covered);
    EXPECT_FALSE(buf.at(4, 0).covered);
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{"日本 "}));

    // Overwriting either half of a wide symbol blanks the other half.
    buf.set_string(1, 0, "x", {});
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{" x本 "}));
    // This time the first half of 本 is hit, so column 3 must lose its covered mark. Otherwise it
    // would be skipped in the row text and the row would come out one column short.
    buf.set_string(2, 0, "y", {});
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{" xy  "}));
    EXPECT_FALSE(buf.at(3, 0).covered);

    buf.set_string(3, 0, "日", {});
    // Clearing column 4 alone reaches outside the given area and blanks column 3 too, since 日
    // spans both.
    buf.clear(Rect{4, 0, 1, 1});
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{" xy  "}));
}

TEST(TuiBuffer, SetLineStopsAtAWideSymbolThatDoesNotFit) {
    Buffer buf(Rect{0, 0, 4, 1});
    const Line line(std::vector<Span>{{"ab"}, {"c日"}, {"z"}});
    // After "abc" one column is left and 日 needs two. Writing ends there for the whole line: "z"
    // would fit, but it must not move up into the place of the skipped symbol.
    EXPECT_EQ(buf.set_line(0, 0, line, 4), 3);
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{"abc "}));
}

TEST(TuiBuffer, InvalidBytesAndControlCharacters) {
    Buffer buf(Rect{0, 0, 4, 1});
    EXPECT_EQ(buf.set_string(0, 0, "a\xff\tb", {}), 3);
    // The invalid byte becomes the replacement character U+FFFD in one column and the tab is
    // dropped, which gives the 3 columns returned above.
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{"a\xEF\xBF\xBD" "b "}));
}

TEST(TuiBuffer, StylesLayerAndClearResets) {
    Buffer buf(Rect{0, 0, 4, 1});
    buf.set_style(Rect{0, 0, 10, 1}, Style{}.with_bg(Color::Blue));
    buf.set_string(0, 0, "ab", fg(Color::Red).with_bold());
    // A Default colour in the style being written means "leave as is", so the blue background
    // survives under the red bold text.
    EXPECT_EQ(buf.at(0, 0).style, (Style{Color::Red, Color::Blue, true}));
    EXPECT_EQ(buf.at(3, 0).style, (Style{Color::Default, Color::Blue, false}));
    buf.clear(Rect{1, 0, 2, 5});
    // Clearing does not layer: the cell goes back to its initial state, background included.
    EXPECT_EQ(buf.at(1, 0), Cell{});
    EXPECT_EQ(buf.at(0, 0).symbol(), "a");
    buf.reset();
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{"    "}));
    EXPECT_EQ(buf.at(0, 0), Cell{});
}

TEST(TuiBuffer, ZeroSizedBufferIgnoresWrites) {
    Buffer buf;
    EXPECT_EQ(buf.set_string(0, 0, "abc", {}), 0);
    buf.set_style(Rect{0, 0, 3, 3}, fg(Color::Red));
    buf.clear(Rect{0, 0, 3, 3});
    EXPECT_TRUE(buf.lines().empty());
    // A buffer that started with no cells becomes usable after a resize, and the new cells are
    // blank.
    buf.resize(Rect{0, 0, 2, 1});
    EXPECT_EQ(buf.lines(), (std::vector<std::string>{"  "}));
}

TEST(TuiBuffer, RunsAndAsciiTextCutWideSymbolsOnlyAtTheirEnds) {
    // A run's first and last cells can each hold half of a wide symbol whose other half lies
    // outside the run; that half is blanked, while wide symbols inside are simply overwritten.
    const Style red = fg(Color::Red);
    Buffer run(Rect{0, 0, 9, 1});
    run.set_string(0, 0, "日本語x日", {});
    // The run covers columns 1 to 4. That cuts 日 (0 and 1) and 語 (4 and 5), so columns 0 and 5 are
    // blanked, while 本 (2 and 3) disappears whole.
    run.set_run(1, 0, 4, "─", red);
    EXPECT_EQ(run.lines(), (std::vector<std::string>{" ──── x日"}));
    EXPECT_FALSE(run.at(5, 0).covered);
    EXPECT_EQ(run.at(1, 0).style, red);
    EXPECT_EQ(run.at(0, 0).style, Style{});

    Buffer cells(Rect{0, 0, 9, 1});
    cells.set_string(0, 0, "日本語x日", {});
    // Cell-by-cell writes serve as the reference: one run must leave exactly the same cells,
    // including styles and covered marks.
    for (std::uint16_t x = 1; x < 5; ++x) {
        cells.set_cell(x, 0, "─", red);
    }
    EXPECT_EQ(cells.cells(), run.cells());

    Buffer text(Rect{0, 0, 9, 1});
    text.set_string(0, 0, "日本語x日", {});
    EXPECT_EQ(text.set_string(1, 0, "abcd", red), 4);
    EXPECT_EQ(text.lines(), (std::vector<std::string>{" abcd x日"}));
    // The expected buffer is the reference with only its symbols replaced: x = 1 gives 'a' and x =
    // 4 gives 'd'. Writing ASCII text must therefore treat cut wide symbols just as single-cell
    // writes do.
    EXPECT_EQ(text.cells(), [&] {
        Buffer b = cells;
        for (std::uint16_t x = 1; x < 5; ++x) {
            b.at(x, 0).set_char(static_cast<char>('a' + x - 1));
        }
        return b;
    }().cells());

    // A run is clipped to the buffer on both sides, like single-cell writes.
    Buffer offset(Rect{4, 0, 4, 1});
    // Of columns 2 to 5, only 4 and 5 lie in the buffer. The next run keeps just column 7, and the
    // one in row 1 is below the buffer and draws nothing.
    offset.set_run(2, 0, 4, "=", {});
    offset.set_run(7, 0, 9, "+", {});
    offset.set_run(4, 1, 4, "!", {});
    EXPECT_EQ(offset.lines(), (std::vector<std::string>{"== +"}));
}
