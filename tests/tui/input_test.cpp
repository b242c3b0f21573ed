/*
 * Feeds raw terminal bytes to decode_input and checks the decoded event and the number of bytes it
 * used up. An empty result means that more bytes are needed. The second argument says that no more
 * will come, which turns a waiting prefix into an event. The consumed count matters as much as the
 * event, since a caller drops that many bytes before decoding the rest.
 */
#include <gtest/gtest.h>

#include <string>

#include "tui/input.hpp"

using namespace lanewatch::tui;
using Code = KeyEvent::Code;

TEST(TuiInput, DecodesKeys) {
    struct Case {
        std::string bytes;
        Code code;
        char32_t ch;
        bool ctrl;
        bool alt;
        std::size_t consumed;
    };
    // Trailing bytes show that one call decodes one event: "Qx" uses 1 byte and leaves "x".
    // Control bytes map to letters by adding 0x60, so 0x03 becomes Ctrl+c, but \r, \n and \t are
    // reported as keys of their own. In "\x1b[1;5D" the modifier parameters are consumed without
    // setting ctrl. ESC before another escape sequence is a plain Esc of 1 byte, so the next call
    // can decode the arrow.
    const Case cases[] = {
        {"q", Code::Char, U'q', false, false, 1},
        {"Qx", Code::Char, U'Q', false, false, 1},
        {"é", Code::Char, U'é', false, false, 2},
        {"日", Code::Char, U'日', false, false, 3},
        {"\r", Code::Enter, 0, false, false, 1},
        {"\n", Code::Enter, 0, false, false, 1},
        {"\t", Code::Tab, 0, false, false, 1},
        {"\x7f", Code::Backspace, 0, false, false, 1},
        {"\x03", Code::Char, U'c', true, false, 1},
        {"\x11", Code::Char, U'q', true, false, 1},
        {"\x1b[A", Code::Up, 0, false, false, 3},
        {"\x1b[B", Code::Down, 0, false, false, 3},
        {"\x1b[C", Code::Right, 0, false, false, 3},
        {"\x1b[D", Code::Left, 0, false, false, 3},
        {"\x1bOA", Code::Up, 0, false, false, 3},
        {"\x1b[5~", Code::PageUp, 0, false, false, 4},
        {"\x1b[6~q", Code::PageDown, 0, false, false, 4},
        {"\x1b[H", Code::Home, 0, false, false, 3},
        {"\x1b[1~", Code::Home, 0, false, false, 4},
        {"\x1b[4~", Code::End, 0, false, false, 4},
        {"\x1bOF", Code::End, 0, false, false, 3},
        {"\x1b[1;5Dq", Code::Left, 0, false, false, 6},
        {"\x1bq", Code::Char, U'q', false, true, 2},
        {"\x1b\x1b[A", Code::Esc, 0, false, false, 1},
    };
    for (const Case& c : cases) {
        // Passing false proves that these inputs are complete by themselves and need no timeout to
        // be decided.
        const auto d = decode_input(c.bytes, false);
        ASSERT_TRUE(d) << c.bytes;
        const auto* k = std::get_if<KeyEvent>(&d->event);
        ASSERT_NE(k, nullptr) << c.bytes;
        EXPECT_EQ(k->code, c.code) << c.bytes;
        EXPECT_EQ(k->ch, c.ch) << c.bytes;
        EXPECT_EQ(k->ctrl, c.ctrl) << c.bytes;
        EXPECT_EQ(k->alt, c.alt) << c.bytes;
        EXPECT_EQ(k->kind, KeyEvent::Kind::Press);
        EXPECT_EQ(d->consumed, c.consumed) << c.bytes;
    }
}

TEST(TuiInput, IncompleteSequencesWaitUnlessComplete) {
    // A lone ESC is the Esc key only once nothing followed it in time.
    EXPECT_FALSE(decode_input("\x1b", false));
    auto esc = decode_input("\x1b", true);
    ASSERT_TRUE(esc);
    EXPECT_EQ(std::get<KeyEvent>(esc->event).code, Code::Esc);

    // These stop inside a CSI sequence, inside its parameters, after the SS3 prefix and after two
    // of the three bytes of 日. On timeout the whole prefix is consumed as one event, so that
    // leftovers such as "[" are not read as typed characters.
    for (const char* partial : {"\x1b[", "\x1b[1;5", "\x1bO", "\xe6\x97"}) {
        EXPECT_FALSE(decode_input(partial, false)) << partial;
        const auto d = decode_input(partial, true);
        ASSERT_TRUE(d) << partial;
        EXPECT_TRUE(std::holds_alternative<OtherEvent>(d->event)) << partial;
        EXPECT_EQ(d->consumed, std::string(partial).size()) << partial;
    }
    // With no bytes there is nothing to report, even after a timeout.
    EXPECT_FALSE(decode_input("", true));
}

TEST(TuiInput, UnknownAndInvalidBytesAreOther) {
    struct Case {
        std::string bytes;
        std::size_t consumed;
    };
    // Unknown sequences are consumed up to their final byte, so "\x1b[15~x" leaves just "x".
    // Invalid UTF-8 costs a single byte, which keeps the "q" after 0xe6 readable. The NUL case
    // passes a length because a plain literal would end at the NUL and give an empty string.
    const Case cases[] = {
        {"\x1b[2~", 4},      // Insert
        {"\x1b[15~x", 5},    // F5
        {"\x1bOP", 3},       // F1
        {"\xff", 1},         // never valid UTF-8
        {"\xe6q", 1},        // a lead byte followed by a non-continuation
        {"\x80", 1},
        {std::string("\0", 1), 1},
    };
    for (const Case& c : cases) {
        const auto d = decode_input(c.bytes, false);
        ASSERT_TRUE(d);
        EXPECT_TRUE(std::holds_alternative<OtherEvent>(d->event));
        EXPECT_EQ(d->consumed, c.consumed);
    }
}
