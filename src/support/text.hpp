#pragma once
// Text helpers shared by the modules that compare or show names.

#include <optional>
#include <string>
#include <string_view>

namespace lanewatch {

// Unicode upper-casing, code point by code point (simple case mappings); bytes that are not
// UTF-8 are kept as they are.
std::string upper_case(std::string_view text);

// Equal ignoring the case of ASCII letters only: same length, letter for letter.
bool ascii_iequals(std::string_view a, std::string_view b);

// The text without the spaces, tabs and line ends (CR, LF) at either end: a header's value, a
// typed answer.
std::string_view trim(std::string_view text);

// Text from outside (a server, a file) made safe to print on one line: every control
// character (C0, DEL, C1: line breaks, escapes) and every byte that is not UTF-8 becomes
// U+FFFD, so it can neither move the cursor, hide text nor forge a line of its own.
std::string printable_line(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool well_formed_utf8(std::string_view text);

// The text with each byte that is not part of a well-formed UTF-8 sequence shown as U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

// The front of UTF-8 text: one code point and the bytes that spell it, or, where no
// well-formed sequence starts, the first byte alone and no code point.
struct Utf8Step {
    std::string_view bytes;  // empty only for empty text
    std::optional<char32_t> code_point;
};
Utf8Step first_utf8_step(std::string_view text);

// Appends the UTF-8 spelling of `c` (one to four bytes). A surrogate is spelled as any other
// code point below U+10000, which well-formed UTF-8 never holds.
void append_utf8(std::string& out, char32_t c);

}  // namespace lanewatch
