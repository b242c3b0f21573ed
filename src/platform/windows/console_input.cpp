/*
 * Reduces one console record to a key event, a resize or nothing, through a chain of early
 * returns: record kind first, then surrogate halves, then keys known by their virtual-key code,
 * and last keys known by their character. The only state kept between calls is pending_high_, so
 * one translator has to see the records in the order they arrived.
 */
#include "platform/windows/console_input.hpp"

namespace lanewatch::platform::windows {

namespace {

constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;

bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool is_modifier_key(WORD vk) {
    switch (vk) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL: return true;
        default: return false;
    }
}

TranslatedInput key(tui::KeyEvent::Code code, char32_t ch, bool ctrl, bool alt) {
    TranslatedInput out;
    out.key.code = code;
    out.key.ch = ch;
    out.key.ctrl = ctrl;
    out.key.alt = alt;
    return out;
}

}  // namespace

std::optional<TranslatedInput> KeyTranslator::translate(const INPUT_RECORD& record) {
    using Code = tui::KeyEvent::Code;
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        TranslatedInput out;
        out.kind = TranslatedInput::Kind::Resize;
        return out;
    }
    if (record.EventType != KEY_EVENT) return std::nullopt;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    // Returns before pending_high_ is touched, so a key-up between the two halves of a character
    // does not lose the first half.
    if (!event.bKeyDown) return std::nullopt;

    const DWORD state = event.dwControlKeyState;
    bool ctrl = (state & kCtrl) != 0;
    bool alt = (state & kAlt) != 0;
    const wchar_t unit = event.uChar.UnicodeChar;

    // The second half of a surrogate pair completes the character; anything else drops a
    // dangling first half.
    if (is_low_surrogate(unit) && pending_high_ != 0) {
        // 0xD83D then 0xDE00: (0x3D << 10) + 0x200 = 0xF600, plus 0x10000 gives U+1F600.
        const char32_t ch = 0x10000 + ((static_cast<char32_t>(pending_high_) - 0xD800) << 10) +
                            (static_cast<char32_t>(unit) - 0xDC00);
        pending_high_ = 0;
        return key(Code::Char, ch, false, false);
    }
    // Cleared before the test below, so a second high half replaces the first.
    pending_high_ = 0;
    if (is_high_surrogate(unit)) {
        pending_high_ = unit;
        return std::nullopt;
    }

    switch (event.wVirtualKeyCode) {
        case VK_UP: return key(Code::Up, 0, ctrl, alt);
        case VK_DOWN: return key(Code::Down, 0, ctrl, alt);
        case VK_LEFT: return key(Code::Left, 0, ctrl, alt);
        case VK_RIGHT: return key(Code::Right, 0, ctrl, alt);
        case VK_PRIOR: return key(Code::PageUp, 0, ctrl, alt);
        case VK_NEXT: return key(Code::PageDown, 0, ctrl, alt);
        case VK_HOME: return key(Code::Home, 0, ctrl, alt);
        case VK_END: return key(Code::End, 0, ctrl, alt);
        case VK_ESCAPE: return key(Code::Esc, 0, ctrl, alt);
        case VK_RETURN: return key(Code::Enter, 0, ctrl, alt);
        case VK_BACK: return key(Code::Backspace, 0, ctrl, alt);
        case VK_TAB: return key(Code::Tab, 0, ctrl, alt);
        default: break;
    }
    if (unit == 0) {
        if (is_modifier_key(event.wVirtualKeyCode)) return std::nullopt;
        return key(Code::Other, 0, ctrl, alt);
    }
    // A low half that gets here had no first half waiting, so it names no character.
    if (is_low_surrogate(unit)) return key(Code::Other, 0, ctrl, alt);
    // 0x03 gives U'a' + 2 = 'c'. Ctrl is set whatever the key state says.
    if (unit >= 0x01 && unit <= 0x1A) return key(Code::Char, U'a' + (unit - 1), true, alt);
    // What is left of the control characters: 0x1B to 0x1F, and 0x7F.
    if (unit < 0x20 || unit == 0x7F) return key(Code::Other, 0, ctrl, alt);
    if (ctrl && alt) ctrl = alt = false;  // AltGr: the character is all that counts
    return key(Code::Char, static_cast<char32_t>(unit), ctrl, alt);
}

}  // namespace lanewatch::platform::windows
