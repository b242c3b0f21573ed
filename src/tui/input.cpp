/*
 * Decodes one event from the front of a byte string and keeps no state between calls. decode_input
 * sends input that starts with ESC to decode_escape and the rest to decode_plain; decode_escape
 * itself calls decode_plain for a key that follows ESC. An empty result means that more bytes are
 * needed, and complete turns that wait into a decision. consumed says where the next event starts,
 * so it must never be 0.
 */
#include "tui/input.hpp"

#include <utf8proc.h>

namespace lanewatch::tui {

namespace {

// kind stays Press for every key made here, and alt stays false until decode_escape sets it.
KeyEvent key(KeyEvent::Code code, char32_t ch = 0, bool ctrl = false) {
    KeyEvent k;
    k.code = code;
    k.ch = ch;
    k.ctrl = ctrl;
    return k;
}

DecodedInput other(std::size_t consumed) { return DecodedInput{OtherEvent{}, consumed}; }

// Expected length of a UTF-8 sequence from its lead byte; 0 for a byte that cannot lead.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    // 80 to BF only continue a sequence, C0 and C1 could only spell overlong forms, and F5 and up
    // lie past U+10FFFF.
    return 0;
}

std::optional<DecodedInput> decode_plain(std::string_view bytes, bool complete) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    // These come before the Ctrl range because CR, LF, TAB and BS lie inside it; 0x0D would
    // otherwise be Ctrl+M.
    switch (b) {
        case '\r':
        case '\n': return DecodedInput{key(KeyEvent::Code::Enter), 1};
        case '\t': return DecodedInput{key(KeyEvent::Code::Tab), 1};
        case 0x7f:
        case 0x08: return DecodedInput{key(KeyEvent::Code::Backspace), 1};
        default: break;
    }
    // 0x03 gives 'a' + 2, which is 'c' with ctrl set.
    if (b >= 0x01 && b <= 0x1a) {
        return DecodedInput{key(KeyEvent::Code::Char, U'a' + (b - 1), true), 1};
    }
    if (b < 0x20) {
        return other(1);
    }
    const std::size_t len = utf8_length(b);
    if (len == 0) {
        return other(1);
    }
    if (bytes.size() < len) {
        // Only continuation bytes so far can still become a character.
        for (std::size_t i = 1; i < bytes.size(); ++i) {
            // E2 41 can never become a character: E2 is dropped alone and 41 is decoded next as A.
            if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
                return other(1);
            }
        }
        if (!complete) {
            return std::nullopt;
        }
        return other(bytes.size());
    }
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                    static_cast<utf8proc_ssize_t>(len), &cp);
    // The length can be right and the value still invalid, as in the surrogate ED A0 80; one byte
    // is dropped and decoding resumes at the next.
    if (n != static_cast<utf8proc_ssize_t>(len)) {
        return other(1);
    }
    return DecodedInput{key(KeyEvent::Code::Char, static_cast<char32_t>(cp)), len};
}

KeyEvent::Code arrow(char final_byte) {
    switch (final_byte) {
        case 'A': return KeyEvent::Code::Up;
        case 'B': return KeyEvent::Code::Down;
        case 'C': return KeyEvent::Code::Right;
        case 'D': return KeyEvent::Code::Left;
        case 'H': return KeyEvent::Code::Home;
        case 'F': return KeyEvent::Code::End;
        default: return KeyEvent::Code::Other;
    }
}

// "ESC [ n ~": the editing keys, by their number (terminals differ on Home and End).
KeyEvent::Code editing_key(std::string_view parameters) {
    if (parameters == "5") return KeyEvent::Code::PageUp;
    if (parameters == "6") return KeyEvent::Code::PageDown;
    if (parameters == "1" || parameters == "7") return KeyEvent::Code::Home;
    if (parameters == "4" || parameters == "8") return KeyEvent::Code::End;
    return KeyEvent::Code::Other;
}

std::optional<DecodedInput> decode_escape(std::string_view bytes, bool complete) {
    if (bytes.size() == 1) {
        if (!complete) {
            return std::nullopt;
        }
        return DecodedInput{key(KeyEvent::Code::Esc), 1};
    }
    const char second = bytes[1];
    if (second == '[') {
        // CSI: parameter and intermediate bytes, then one final byte in 0x40..0x7E.
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x40 && c <= 0x7e) {
                // For ESC [ 5 ~ the final byte is at i = 3, the parameters are "5" and four bytes
                // are consumed. With a letter as final byte the parameters are ignored, so ESC [
                // 1;5 A is plain Up.
                const KeyEvent::Code code =
                    c == '~' ? editing_key(bytes.substr(2, i - 2)) : arrow(static_cast<char>(c));
                if (code == KeyEvent::Code::Other) {
                    return other(i + 1);
                }
                return DecodedInput{key(code), i + 1};
            }
            if (c < 0x20 || c > 0x3f) {
                // The byte at i is not consumed, since it may start the next event, as a new ESC
                // does.
                return other(i);  // not a CSI after all; drop what we have
            }
        }
        if (!complete) {
            return std::nullopt;
        }
        return other(bytes.size());
    }
    if (second == 'O') {
        if (bytes.size() < 3) {
            if (!complete) {
                return std::nullopt;
            }
            return other(2);
        }
        const KeyEvent::Code code = arrow(bytes[2]);
        if (code == KeyEvent::Code::Other) {
            return other(3);
        }
        return DecodedInput{key(code), 3};
    }
    // Only the first ESC is taken; the second may begin a sequence of its own.
    if (second == '\x1b') {
        return DecodedInput{key(KeyEvent::Code::Esc), 1};
    }
    auto rest = decode_plain(bytes.substr(1), complete);
    if (!rest) {
        return std::nullopt;
    }
    // ESC 0x03 becomes c with both ctrl and alt. An OtherEvent has no alt to set, but its count
    // still has to include the ESC.
    if (auto* k = std::get_if<KeyEvent>(&rest->event)) {
        k->alt = true;
    }
    rest->consumed += 1;
    return rest;
}

}  // namespace

std::optional<DecodedInput> decode_input(std::string_view bytes, bool complete) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    if (bytes[0] == '\x1b') {
        return decode_escape(bytes, complete);
    }
    return decode_plain(bytes, complete);
}

}  // namespace lanewatch::tui
