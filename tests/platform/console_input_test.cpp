/*
 * Feeds hand-built console input records to KeyTranslator and checks what comes back: a key press
 * with its modifiers and repeat count, a resize, or nothing. No console is needed, because each
 * record is made in memory. A translator carries state from one call to the next, since it keeps
 * the first half of a surrogate pair until the second arrives. The tests that share one translator
 * between records therefore depend on the order of their calls.
 */
#include "platform/windows/console_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanewatch::platform::windows {
namespace {

using Code = tui::KeyEvent::Code;

// Zeroes the record first, so fields not set here, such as the scan code, are 0. The repeat count
// is 1 unless a test overwrites it afterwards.
INPUT_RECORD key_record(bool down, WORD vk, wchar_t ch, DWORD state = 0) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    r.Event.KeyEvent.wRepeatCount = 1;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
}

TEST(KeyTranslator, KeyDownRecordsBecomeTheKeysThePosixDecoderGives) {
    // One record and the event it must give. `ch` is 0 for keys that are no character, and `what`
    // labels a failure, since all cases run in one loop.
    struct Case {
        const char* what;
        INPUT_RECORD record;
        Code code;
        char32_t ch;
        bool ctrl;
        bool alt;
    };
    // The character comes from the record's text and not from the key: Shift+q gives 'Q' with no
    // flag set. Ctrl+C is the exception, because its record carries the control code 0x03 and the
    // event must say 'c' with ctrl. Right Alt together with left Ctrl is how Windows reports
    // AltGr, so '@' must arrive with neither ctrl nor alt, or it would look like a shortcut. F5
    // still gives an event, with Code::Other, instead of being dropped.
    const Case cases[] = {
        {"q", key_record(true, 'Q', L'q'), Code::Char, U'q', false, false},
        {"Shift+q", key_record(true, 'Q', L'Q', SHIFT_PRESSED), Code::Char, U'Q', false, false},
        {"Ctrl+C is the letter c", key_record(true, 'C', 0x03, LEFT_CTRL_PRESSED), Code::Char, U'c', true, false},
        {"Alt+x", key_record(true, 'X', L'x', LEFT_ALT_PRESSED), Code::Char, U'x', false, true},
        {"AltGr+q on a German layout", key_record(true, 'Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), Code::Char,
         U'@', false, false},
        {"umlaut", key_record(true, VK_OEM_3, L'\u00f6'), Code::Char, U'\u00f6', false, false},
        {"Esc", key_record(true, VK_ESCAPE, 0x1b), Code::Esc, 0, false, false},
        {"Enter", key_record(true, VK_RETURN, L'\r'), Code::Enter, 0, false, false},
        {"Backspace", key_record(true, VK_BACK, 0x08), Code::Backspace, 0, false, false},
        {"Tab", key_record(true, VK_TAB, L'\t'), Code::Tab, 0, false, false},
        {"Up", key_record(true, VK_UP, 0, ENHANCED_KEY), Code::Up, 0, false, false},
        {"Page Down", key_record(true, VK_NEXT, 0, ENHANCED_KEY), Code::PageDown, 0, false, false},
        {"Home", key_record(true, VK_HOME, 0, ENHANCED_KEY), Code::Home, 0, false, false},
        {"Down", key_record(true, VK_DOWN, 0, ENHANCED_KEY), Code::Down, 0, false, false},
        {"Left", key_record(true, VK_LEFT, 0), Code::Left, 0, false, false},
        {"Ctrl+Right", key_record(true, VK_RIGHT, 0, RIGHT_CTRL_PRESSED), Code::Right, 0, true, false},
        {"Page Up", key_record(true, VK_PRIOR, 0, ENHANCED_KEY), Code::PageUp, 0, false, false},
        {"Page Down", key_record(true, VK_NEXT, 0, ENHANCED_KEY), Code::PageDown, 0, false, false},
        {"Home", key_record(true, VK_HOME, 0, ENHANCED_KEY), Code::Home, 0, false, false},
        {"End", key_record(true, VK_END, 0, ENHANCED_KEY), Code::End, 0, false, false},
        {"F1", key_record(true, VK_F1, 0), Code::F1, 0, false, false},
        {"F5", key_record(true, VK_F5, 0), Code::Other, 0, false, false},
    };
    for (const auto& c : cases) {
        // A new translator for each case, so no state left by one record can change the result of
        // the next.
        KeyTranslator translator;
        const auto out = translator.translate(c.record);
        // Must stop here when empty, as the lines below dereference `out`. This ends the whole
        // test, so later cases do not run.
        ASSERT_TRUE(out.has_value()) << c.what;
        EXPECT_EQ(out->kind, TranslatedInput::Kind::Key) << c.what;
        EXPECT_EQ(out->key.code, c.code) << c.what;
        EXPECT_EQ(out->key.ch, c.ch) << c.what;
        EXPECT_EQ(out->key.ctrl, c.ctrl) << c.what;
        EXPECT_EQ(out->key.alt, c.alt) << c.what;
        EXPECT_EQ(out->key.kind, tui::KeyEvent::Kind::Press) << c.what;
    }
}

// A key held down may arrive as one record that stands for several presses.
TEST(KeyTranslator, ARepeatCountIsThatManyPresses) {
    KeyTranslator translator;
    // A count of 0 is still one press: 0 and 1 both give 1, while 3 and 500 come through
    // unchanged, with no upper cap in this range.
    for (WORD repeat : {WORD{0}, WORD{1}, WORD{3}, WORD{500}}) {
        INPUT_RECORD record = key_record(true, VK_DOWN, 0);
        record.Event.KeyEvent.wRepeatCount = repeat;
        const auto translated = translator.translate(record);
        ASSERT_TRUE(translated.has_value());
        EXPECT_EQ(translated->key.code, Code::Down);
        EXPECT_EQ(translated->count, repeat > 1 ? repeat : 1u) << repeat;
    }
    // The count must not turn a release into presses: a key-up with count 4 gives nothing.
    INPUT_RECORD up = key_record(false, 'Q', L'q');
    up.Event.KeyEvent.wRepeatCount = 4;
    EXPECT_FALSE(translator.translate(up).has_value());
}

TEST(KeyTranslator, KeyUpModifiersAndOtherRecordsMeanNothing) {
    KeyTranslator translator;
    EXPECT_FALSE(translator.translate(key_record(false, 'Q', L'q')));
    EXPECT_FALSE(translator.translate(key_record(true, VK_SHIFT, 0, SHIFT_PRESSED)));
    EXPECT_FALSE(translator.translate(key_record(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED)));
    EXPECT_FALSE(translator.translate(key_record(true, VK_MENU, 0, LEFT_ALT_PRESSED)));
    INPUT_RECORD mouse{};
    mouse.EventType = MOUSE_EVENT;
    EXPECT_FALSE(translator.translate(mouse));
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    EXPECT_FALSE(translator.translate(focus));

    // Unlike the mouse and focus records above, a buffer size record gives an event. Only its kind
    // is checked, not that the 120 by 9001 of the record is passed on, as a buffer can be far
    // taller than its window.
    INPUT_RECORD resize{};
    resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
    resize.Event.WindowBufferSizeEvent.dwSize = COORD{120, 9001};
    const auto out = translator.translate(resize);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->kind, TranslatedInput::Kind::Resize);
}

TEST(KeyTranslator, SurrogatePairsJoinAcrossRecordsAndHalvesAloneAreDropped) {
    KeyTranslator translator;
    // U+1F600 arrives as D83D DE00 in two key-down records.
    EXPECT_FALSE(translator.translate(key_record(true, 0, 0xD83D)));
    // 0xD83D adds 0x3D * 0x400 = 0xF400 and 0xDE00 adds 0x200; with the base 0x10000 that makes
    // 0x1F600.
    auto joined = translator.translate(key_record(true, 0, 0xDE00));
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->key.code, Code::Char);
    EXPECT_EQ(joined->key.ch, U'\U0001F600');

    // A key-up between the halves does not break the pair.
    EXPECT_FALSE(translator.translate(key_record(true, 0, 0xD83D)));
    EXPECT_FALSE(translator.translate(key_record(false, 0, 0xD83D)));
    joined = translator.translate(key_record(true, 0, 0xDE00));
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->key.ch, U'\U0001F600');

    // A first half followed by a plain key: the key, and the half is gone.
    EXPECT_FALSE(translator.translate(key_record(true, 0, 0xD83D)));
    auto plain = translator.translate(key_record(true, 'Q', L'q'));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->key.ch, U'q');
    // Shows that the plain key cleared the stored half: had it been kept, this record would
    // complete U+1F600. A second half alone gives Code::Other, while a first half alone gives
    // nothing.
    auto lone_low = translator.translate(key_record(true, 0, 0xDE00));
    ASSERT_TRUE(lone_low.has_value());
    EXPECT_EQ(lone_low->key.code, Code::Other);
}

}  // namespace
}  // namespace lanewatch::platform::windows
