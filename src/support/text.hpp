#pragma once
// Text helpers shared by the modules that compare or show names.

#include <string>
#include <string_view>

namespace lanewatch {

// Unicode upper-casing, code point by code point (simple case mappings); bytes that are not
// UTF-8 are kept as they are.
std::string upper_case(std::string_view text);

// Equal ignoring the case of ASCII letters only: same length, letter for letter.
bool ascii_iequals(std::string_view a, std::string_view b);

// The text with each control character (C0, DEL, C1) replaced by U+FFFD, so that text from a
// file or a server cannot move the cursor or change colours when printed.
std::string replace_control_characters(std::string_view text);

}  // namespace lanewatch
