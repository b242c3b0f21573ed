#pragma once
// Walking UTF-8 text one grapheme cluster at a time (internal to the toolkit).

#include <cstddef>
#include <string_view>

namespace lanewatch::tui::detail {

struct Grapheme {
    std::size_t bytes = 0;   // length of the cluster in the text
    std::size_t width = 0;   // display cells: 0 (control, lone mark), 1 or 2
    bool invalid = false;    // one byte that is not valid UTF-8 (width 1, shown as U+FFFD)
};

// A byte drawn as itself in one cell.
inline bool printable_ascii(unsigned char c) { return c >= 0x20 && c < 0x7f; }

// The grapheme cluster starting at text[pos]; pos must be < text.size().
Grapheme next_grapheme(std::string_view text, std::size_t pos);

// The replacement character shown for invalid bytes.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Encodes a scalar value as UTF-8 into out (at least 4 bytes); returns the length.
std::size_t encode_utf8(char32_t cp, char* out);

}  // namespace lanewatch::tui::detail
