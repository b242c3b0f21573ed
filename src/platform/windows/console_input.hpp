#pragma once
// Turning the console's input records into the toolkit's events. Pure, so every record can be
// tested; the Windows console feeds it what ReadConsoleInputW returns.

#include <windows.h>

#include <optional>

#include "tui/event.hpp"

namespace lanewatch::platform::windows {

// What one input record means to the program.
struct TranslatedInput {
    enum class Kind { Key, Resize };
    Kind kind = Kind::Key;
    tui::KeyEvent key;  // for Kind::Key
    // How many presses the record stands for: a key held down may arrive as one record with
    // its repeat count (at least 1).
    unsigned count = 1;
};

// Translates records one by one, keeping the first half of a character that the console
// delivers as two UTF-16 surrogates in two records.
//   Key-up records, lone modifier keys and records of other kinds (mouse, focus, menu) mean
//   nothing. WINDOW_BUFFER_SIZE_EVENT is a resize (the caller reads the new size: the
//   record's own size is the buffer's, which can be taller than the window).
//   Arrows, Esc, Enter, Backspace and Tab by their virtual-key code; any other key with a
//   character gives Char (Shift already applied by the console); Ctrl+letter arrives as a
//   control character and gives the letter with ctrl set, so Ctrl+C is 'c'. Ctrl+Alt together
//   with a character is AltGr and sets neither. A key without a character is Other.
class KeyTranslator {
public:
    std::optional<TranslatedInput> translate(const INPUT_RECORD& record);

private:
    std::optional<TranslatedInput> translate_once(const INPUT_RECORD& record);
    wchar_t pending_high_ = 0;
};

}  // namespace lanewatch::platform::windows
