/*
 * Checks the path from a drawn Buffer to the bytes a terminal receives. diff() turns two frames
 * into escape sequences, and replay() reads such bytes back into a Buffer, so output can be judged
 * both byte by byte and by what it shows. The colour depth tests cover how a depth is picked and
 * what it does to those bytes. The Terminal tests then run whole draws on a TestBackend, whose
 * shared state records writes, size and restore calls and can be told to fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/terminal.hpp"
#include "tui/test_backend.hpp"
#include "tui/widgets/block.hpp"

using namespace lanewatch::tui;
using Lines = std::vector<std::string>;

namespace {

// Rows are placed from the area's own origin, not from 0, 0. Cells that no row reaches keep the
// blank content of a new Buffer.
Buffer filled(Rect area, std::initializer_list<const char*> rows) {
    Buffer buf(area);
    std::uint16_t y = area.y;
    for (const char* row : rows) {
        buf.set_string(area.x, y++, row, {});
    }
    return buf;
}

// A terminal on a test backend of `width` x `height`; `state` gets the backend's side.
lanewatch::Result<Terminal> on_test_backend(std::uint16_t width, std::uint16_t height, bool enter,
                                            std::shared_ptr<TestBackend::State>& state) {
    auto backend = std::make_unique<TestBackend>(width, height);
    // The state must be fetched before the move on the next line, after which the backend belongs
    // to the terminal. Being shared, it can still be read once the terminal is gone.
    state = backend->state();
    return Terminal::with_backend(std::move(backend), enter);
}

void draw_ab(Buffer& buf) { buf.set_string(0, 0, "ab", {}); }

}  // namespace

TEST(TuiDiff, UnchangedFramesWriteNothing) {
    const Buffer a = filled(Rect{0, 0, 5, 2}, {"hello", "world"});
    EXPECT_EQ(diff(a, a), "");
    EXPECT_EQ(diff(Buffer(Rect{0, 0, 3, 3}), Buffer(Rect{0, 0, 3, 3})), "");
    EXPECT_EQ(diff(Buffer(), Buffer()), "");
}

TEST(TuiDiff, MovesTheCursorOnlyWhenNeeded) {
    const Buffer before = filled(Rect{0, 0, 6, 2}, {"abcdef", "ghijkl"});
    // Cursor positions in the output are row;column and count from 1, while buffer coordinates are
    // x, y and count from 0. The change at x = 1 therefore appears as 1;2 and the one at x = 5 as
    // 1;6.
    const Buffer after = filled(Rect{0, 0, 6, 2}, {"aXYdeZ", "ghijkl"});
    // Adjacent changes share one CUP; the gap at "de" needs a second one.
    EXPECT_EQ(diff(before, after), "\x1b[1;2HXY\x1b[1;6HZ");
    // A change at the end of a row and the start of the next need two moves (no wrapping assumed).
    const Buffer wrapped = filled(Rect{0, 0, 6, 2}, {"abcdeQ", "Rhijkl"});
    EXPECT_EQ(diff(before, wrapped), "\x1b[1;6HQ\x1b[2;1HR");
}

TEST(TuiDiff, StyleChangesOnlyWhenTheStyleChangesAndEndsInDefault) {
    Buffer before(Rect{0, 0, 4, 1});
    Buffer after(Rect{0, 0, 4, 1});
    after.set_string(0, 0, "ab", fg(Color::Red).with_bold());
    after.set_string(2, 0, "c", Style{}.with_fg(Color::LightBlue).with_bg(Color::DarkGray));
    after.set_string(3, 0, "d", {});
    // Each style sequence starts with 0, a reset, so it states the whole style and nothing carries
    // over from the cell before: the bold of "ab" must not leak into "c". The default style of "d"
    // is a bare reset, which already leaves the terminal in its default state, so no further one
    // follows.
    EXPECT_EQ(diff(before, after), "\x1b[1;1H\x1b[0;1;31mab\x1b[0;94;100mc\x1b[0md");
    Buffer red(Rect{0, 0, 4, 1});
    red.set_string(3, 0, "x", fg(Color::Red));
    // Here the last cell written is red, so a closing reset is needed to keep the colour from
    // running into later output.
    EXPECT_EQ(diff(before, red), "\x1b[1;4H\x1b[0;31mx\x1b[0m");
}

TEST(TuiDiff, ColoursAsTheDepthAllows) {
    Buffer before(Rect{0, 0, 3, 1});
    Buffer after(Rect{0, 0, 3, 1});
    after.set_string(0, 0, "a", fg(Color::SkyBlue).with_bold());
    after.set_string(1, 0, "b", Style{}.with_fg(Color::Red).with_bg(Color::Vermillion));
    after.set_string(2, 0, "c", fg(Color::DeepBlue));
    const struct {
        ColourDepth depth;
        const char* bytes;
    } cases[] = {
        {ColourDepth::Direct,
         "\x1b[1;1H\x1b[0;1;38;2;86;180;233ma\x1b[0;31;48;2;213;94;0mb\x1b[0;38;2;0;114;178mc\x1b[0m"},
        {ColourDepth::Indexed, "\x1b[1;1H\x1b[0;1;38;5;74ma\x1b[0;31;48;5;166mb\x1b[0;38;5;25mc\x1b[0m"},
        {ColourDepth::Basic, "\x1b[1;1H\x1b[0;1;36ma\x1b[0;31;41mb\x1b[0;34mc\x1b[0m"},
        // No colour at all, bold kept: the three cells differ only in colour, so one SGR each.
        {ColourDepth::None, "\x1b[1;1H\x1b[0;1ma\x1b[0mb\x1b[0mc\x1b[0m"},
    };
    for (const auto& c : cases) {
        const std::string bytes = diff(before, after, c.depth);
        EXPECT_EQ(bytes, c.bytes) << static_cast<int>(c.depth);
        // Without colour codes in the bytes there is nothing to read back.
        if (c.depth == ColourDepth::None) continue;
        // What a terminal shows reads back as the colours drawn (16 colours: their fallbacks).
        const Buffer shown = replay(bytes, after.area());
        EXPECT_EQ(shown.at(0, 0).style.fg, c.depth == ColourDepth::Basic ? Color::Cyan : Color::SkyBlue);
        EXPECT_EQ(shown.at(1, 0).style.bg, c.depth == ColourDepth::Basic ? Color::Red : Color::Vermillion);
    }
}

TEST(TuiColourDepth, FromTheTerminalAndTheSetting) {
    const struct {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
    } terminals[] = {
        {"xterm-256color", "truecolor", ColourDepth::Direct}, {"xterm", "24bit", ColourDepth::Direct},
        {"xterm-direct", "", ColourDepth::Direct},            {"tmux-256color", "", ColourDepth::Indexed},
        {"xterm", "", ColourDepth::Basic},                    {"", "", ColourDepth::Basic},
        {"dumb", "", ColourDepth::None},                      {"linux", "yes", ColourDepth::Basic},
    };
    // A COLORTERM of truecolor or 24bit wins over a plain TERM, whereas another value, such as
    // "yes", adds nothing. An empty TERM still gets the basic colours; "dumb" gets none.
    for (const auto& t : terminals) {
        EXPECT_EQ(terminal_colour_depth(t.term, t.colorterm), t.depth) << t.term << " " << t.colorterm;
    }
    EXPECT_EQ(chosen_colour_depth("auto", ColourDepth::Indexed), ColourDepth::Indexed);
    EXPECT_EQ(chosen_colour_depth("auto", ColourDepth::None), ColourDepth::None);
    EXPECT_EQ(chosen_colour_depth("never", ColourDepth::Direct), ColourDepth::None);
    // "always" raises a terminal without colour to the basic 16 but does not lower one that can do
    // more, as the next line checks.
    EXPECT_EQ(chosen_colour_depth("always", ColourDepth::None), ColourDepth::Basic);
    EXPECT_EQ(chosen_colour_depth("always", ColourDepth::Direct), ColourDepth::Direct);
}

TEST(TuiDiff, WideSymbolsAdvanceTwoCells) {
    Buffer before(Rect{0, 0, 5, 1});
    const Buffer after = filled(Rect{0, 0, 5, 1}, {"日本x"});
    // The two wide symbols take columns 0-1 and 2-3, which puts x in column 4. One cursor move is
    // enough, because the terminal advances two columns for each symbol by itself.
    EXPECT_EQ(diff(before, after), "\x1b[1;1H日本x");
    // Replacing a wide symbol by narrow ones rewrites the covered cell too.
    const Buffer narrow = filled(Rect{0, 0, 5, 1}, {"ab本x"});
    EXPECT_EQ(diff(after, narrow), "\x1b[1;1Hab");
}

TEST(TuiDiff, FindsSparseAndAdjacentChangesAcrossLongRows) {
    // Changes far apart in a long row, next to each other, in the last cell and in the
    // covered half of a wide symbol.
    Buffer before(Rect{0, 0, 100, 2});
    Buffer after(Rect{0, 0, 100, 2});
    after.set_string(0, 0, "a", {});
    after.set_string(40, 0, "bc", {});
    after.set_string(99, 0, "d", {});
    // The symbol covers columns 70 and 71, but the covered half must not produce output of its
    // own: one move to 2;71 and the symbol are expected.
    after.set_string(70, 1, "日", {});
    EXPECT_EQ(diff(before, after), "\x1b[1;1Ha\x1b[1;41Hbc\x1b[1;100Hd\x1b[2;71H日");
    EXPECT_EQ(diff(after, after), "");
}

TEST(TuiDiff, ReplayedOutputReproducesTheFrame) {
    // Whatever diff writes must turn the old screen into the new one, styles included.
    Buffer before(Rect{0, 0, 12, 3});
    Block{.title = " A ", .border_style = fg(Color::Cyan)}.render(before.area(), before);
    Buffer after(Rect{0, 0, 12, 3});
    // The second box starts one column further right, so column 0 must be erased by the diff. The
    // title mixes one-, two- and three-byte characters, the last of them two cells wide.
    Block{.title = " Bé日 ", .title_style = fg(Color::Yellow).with_bold()}.render(Rect{1, 0, 11, 3}, after);
    after.set_string(2, 1, "x", Style{}.with_bg(Color::Green));
    // Replay begins with a blank screen, so the old frame is painted first and the real diff is
    // applied on top. Replaying the second diff alone would lack the cells that both frames share.
    const Buffer screen = replay(diff(Buffer(before.area()), before) + diff(before, after), after.area());
    EXPECT_EQ(screen.lines(), after.lines());
    for (std::uint16_t y = 0; y < 3; ++y) {
        for (std::uint16_t x = 0; x < 12; ++x) {
            // Compared cell by cell, since lines() holds text without styles.
            EXPECT_EQ(screen.at(x, y).style, after.at(x, y).style) << x << "," << y;
        }
    }
}

TEST(TuiTerminal, DrawWritesOnlyChangesAndRedrawsFullyOnResize) {
    std::shared_ptr<TestBackend::State> state;
    auto term = on_test_backend(10, 3, true, state);
    ASSERT_TRUE(term);
    EXPECT_TRUE(state->entered);

    std::string text = "hello";
    // Holds text by reference, so the assignments below change what the next draw paints.
    auto frame = [&](Buffer& buf) {
        EXPECT_EQ(buf.area(), state->size);
        buf.set_string(0, 0, text, {});
    };
    ASSERT_TRUE(term->draw(frame));
    EXPECT_EQ(state->screen().lines(), (Lines{"hello     ", "          ", "          "}));
    EXPECT_EQ(state->writes.size(), 1u);

    ASSERT_TRUE(term->draw(frame));  // nothing changed: no write at all
    EXPECT_EQ(term->last_write_size(), 0u);
    EXPECT_EQ(state->writes.size(), 1u);

    text = "hallo";
    ASSERT_TRUE(term->draw(frame));
    // Only the tail belonging to the latest draw is looked at: a move to column 2 and the one
    // letter that differs between hello and hallo.
    EXPECT_EQ(state->written.substr(state->written.size() - term->last_write_size()), "\x1b[1;2Ha");

    // Nothing announces the new size to the terminal; draw() has to notice it by itself and pass
    // on a buffer of 4 x 2, where hallo is clipped to "hall".
    state->size = Rect{0, 0, 4, 2};
    ASSERT_TRUE(term->draw(frame));
    const std::string last = state->written.substr(state->written.size() - term->last_write_size());
    EXPECT_EQ(last.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "a resize starts from a cleared screen";
    EXPECT_EQ(state->screen().lines(), (Lines{"hall", "    "}));

    ASSERT_TRUE(term->restore());
    // The second call must succeed without reaching the backend, which is why the count below is
    // 1.
    ASSERT_TRUE(term->restore());
    EXPECT_FALSE(state->entered);
    EXPECT_EQ(state->restore_calls, 1);
}

TEST(TuiTerminal, WriteFailureIsReportedAndTheNextFrameRepaints) {
    std::shared_ptr<TestBackend::State> state;
    auto term = on_test_backend(5, 1, false, state);
    ASSERT_TRUE(term);
    EXPECT_EQ(state->enter_calls, 0);
    state->fail_writes = true;
    auto r = term->draw(draw_ab);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "failed to write to the terminal");
    state->fail_writes = false;
    // The same frame again. Had the failed one been remembered as shown, the diff would be empty
    // and the screen would stay blank.
    ASSERT_TRUE(term->draw(draw_ab));
    EXPECT_EQ(state->screen().lines(), (Lines{"ab   "}));
}

TEST(TuiTerminal, EventsAndRestoreOnDestruction) {
    auto backend = std::make_unique<TestBackend>(5, 1);
    auto state = backend->state();
    KeyEvent q;
    q.code = KeyEvent::Code::Char;
    q.ch = U'q';
    state->events.push_back(q);
    KeyEvent x = q;
    x.ch = U'x';
    state->events.push_back(x);
    {
        auto term = Terminal::with_backend(std::move(backend), true);
        ASSERT_TRUE(term);
        auto ready = term->poll_event(std::chrono::milliseconds(0));
        ASSERT_TRUE(ready);
        EXPECT_TRUE(*ready);
        auto e = term->read_event();
        ASSERT_TRUE(e);
        EXPECT_TRUE(std::get<KeyEvent>(*e).is_press_of(U'q'));
        auto next = term->wait_event(std::chrono::milliseconds(0));
        // Two layers: the outer result tells of a failure, the inner optional of a timeout.
        // Running out of events is a success that holds no event, as the next call shows.
        ASSERT_TRUE(next && next->has_value());
        EXPECT_TRUE(std::get<KeyEvent>(**next).is_press_of(U'x'));
        auto none = term->wait_event(std::chrono::milliseconds(0));
        ASSERT_TRUE(none);
        EXPECT_FALSE(none->has_value());
        EXPECT_FALSE(*term->poll_event(std::chrono::milliseconds(0)));
        // Both objects are destroyed at the end of the block. The moved-from one must not restore
        // as well, or the screen would be left at once here or restored twice.
        Terminal moved = std::move(*term);
        EXPECT_TRUE(state->entered);
    }
    EXPECT_FALSE(state->entered);
    EXPECT_EQ(state->restore_calls, 1);
}

TEST(TuiTerminal, ZeroSizedScreenDrawsNothing) {
    std::shared_ptr<TestBackend::State> state;
    auto term = on_test_backend(0, 0, false, state);
    ASSERT_TRUE(term);
    // draw_ab writes at 0, 0, which lies outside an empty buffer, so the text has to be clipped
    // away. The second draw covers the case where an earlier empty frame exists.
    ASSERT_TRUE(term->draw(draw_ab));
    ASSERT_TRUE(term->draw(draw_ab));
    EXPECT_TRUE(state->writes.empty());
}
