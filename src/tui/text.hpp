#pragma once
// Styled text: a Span is a run of text in one style, a Line a row of spans.
// Widths are display widths (utf8proc): a wide character counts 2, a combining mark 0.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tui/style.hpp"

namespace lanewatch::tui {

enum class Alignment : std::uint8_t { Left, Center, Right };

struct Span {
    std::string text;
    Style style{};

    Span() = default;
    Span(std::string t, Style s = {}) : text(std::move(t)), style(s) {}  // NOLINT: implicit on purpose
    Span(const char* t, Style s = {}) : text(t), style(s) {}             // NOLINT
};

struct Line {
    std::vector<Span> spans;
    Alignment alignment = Alignment::Left;

    Line() = default;
    Line(std::vector<Span> s, Alignment a = Alignment::Left) : spans(std::move(s)), alignment(a) {}  // NOLINT
    Line(Span s) : spans{std::move(s)} {}               // NOLINT
    Line(std::string t, Style s = {}) : spans{Span(std::move(t), s)} {}  // NOLINT
    Line(const char* t, Style s = {}) : spans{Span(t, s)} {}             // NOLINT

    std::size_t width() const;   // display width of all spans
    std::string text() const;    // the spans' texts joined
};

// Display width of UTF-8 text (grapheme-aware; invalid bytes count as one cell each).
std::size_t display_width(std::string_view text);

// Number of Unicode scalar values in UTF-8 text (invalid bytes count one each).
std::size_t char_count(std::string_view text);

// The UTF-8 encoding of one scalar value (e.g. a KeyEvent's ch).
std::string to_utf8(char32_t cp);

}  // namespace lanewatch::tui
