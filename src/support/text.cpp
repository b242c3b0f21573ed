/*
 * Walks UTF-8 text one step at a time through first_utf8_step, which yields a code point or a
 * single undecodable byte. The upper-casing, printing, checking and repairing functions share that
 * walk and differ only in what they do with each step. Trimming and the ASCII comparison work on
 * plain bytes, and append_utf8 goes the other way, from code point to bytes.
 */
#include "support/text.hpp"

#include <algorithm>

#include <utf8proc.h>

namespace lanewatch {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Calls `visit` with each step through `text`, front to back, while it returns true; whether
// it reached the end.
template <typename Visit>
bool each_utf8_step(std::string_view text, Visit visit) {
    // Ends because a step from non-empty text holds at least one byte.
    while (!text.empty()) {
        const Utf8Step step = first_utf8_step(text);
        if (!visit(step)) return false;
        text.remove_prefix(step.bytes.size());
    }
    return true;
}

}  // namespace

Utf8Step first_utf8_step(std::string_view text) {
    if (text.empty()) return {};
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                                   static_cast<utf8proc_ssize_t>(text.size()), &cp);
    // Skipping one byte lets decoding resume at the next: E2 82 41 gives two invalid steps and
    // then 'A'.
    if (used <= 0) return {text.substr(0, 1), std::nullopt};
    return {text.substr(0, static_cast<std::size_t>(used)), static_cast<char32_t>(cp)};
}

std::string upper_case(std::string_view text) {
    std::string out;
    // Only an estimate: a mapping can change the byte length, as U+0131 (two bytes) becomes 'I'
    // (one).
    out.reserve(text.size());
    each_utf8_step(text, [&](const Utf8Step& step) {
        if (step.code_point) {
            utf8proc_uint8_t encoded[4];
            const utf8proc_ssize_t n =
                utf8proc_encode_char(utf8proc_toupper(static_cast<utf8proc_int32_t>(*step.code_point)), encoded);
            out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(n));
        } else {
            out += step.bytes;
        }
        return true;
    });
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    // The sizes are compared first because this form of std::equal reads as many bytes from b as a
    // has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

// The result points into the caller's bytes, so it is valid only as long as they are.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string printable_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    each_utf8_step(text, [&](const Utf8Step& step) {
        const bool control =
            step.code_point && utf8proc_category(static_cast<utf8proc_int32_t>(*step.code_point)) == UTF8PROC_CATEGORY_CC;
        // The condition is the whole `||` expression. A control character gives one U+FFFD however
        // many bytes spell it: C2 85 (U+0085) becomes a single one.
        out += !step.code_point || control ? kReplacement : step.bytes;
        return true;
    });
    return out;
}

bool well_formed_utf8(std::string_view text) {
    // Stops at the first invalid byte; empty text counts as well formed.
    return each_utf8_step(text, [](const Utf8Step& step) { return step.code_point.has_value(); });
}

std::string replace_invalid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    each_utf8_step(text, [&](const Utf8Step& step) {
        out += step.code_point ? step.bytes : kReplacement;
        return true;
    });
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 (top 4 bits), 82 (middle 6) and AC (low 6).
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace lanewatch
