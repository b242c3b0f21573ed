#pragma once
// Turning the bytes a VT terminal sends for key presses into events. Pure, so every
// sequence can be tested; the POSIX console feeds it what it reads from stdin.

#include <cstddef>
#include <optional>
#include <string_view>

#include "tui/event.hpp"

namespace lanewatch::tui {

struct DecodedInput {
    Event event;
    std::size_t consumed = 0;  // bytes of the input that made the event (at least 1)
};

// Decodes the first event in `bytes`. Returns nothing when `bytes` is empty or holds only
// the start of a sequence that may still be completed; with `complete` set (nothing more
// arrived within the wait for the rest of a sequence) the start is decoded as it is:
// a lone ESC is the Esc key, a cut CSI or UTF-8 sequence is Other.
//   ESC [ A/B/C/D and ESC O A/B/C/D: arrows; ESC [ H/F, ESC O H/F, ESC [ 1/7 ~, ESC [ 4/8 ~:
//   Home and End; ESC [ 5 ~ and ESC [ 6 ~: Page Up and Down; ESC O P and ESC [ 11 ~: F1
//   (modifier parameters are dropped); other CSI/SS3 sequences: Other.
//   ESC followed by a key: that key with alt set.
//   CR or LF: Enter; TAB: Tab; DEL or BS: Backspace; 0x01..0x1A: Ctrl+letter (ch the letter).
//   UTF-8: Char with the decoded character; invalid bytes: Other, one byte each.
std::optional<DecodedInput> decode_input(std::string_view bytes, bool complete);

}  // namespace lanewatch::tui
