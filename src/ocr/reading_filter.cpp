#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <vector>

#include "ocr/engine.hpp"

namespace lanewatch {
namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Length of a well-formed UTF-8 sequence for a white-space code point starting at `p`, else 0.
std::size_t space_at(std::string_view s, std::size_t p) {
    // char may be signed, and a negative byte would break the range and mask tests below.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c0 = b(p);
    if (c0 < 0x80) return is_unicode_space(c0) ? 1 : 0;
    if ((c0 & 0xE0) == 0xC0 && p + 1 < s.size() && (b(p + 1) & 0xC0) == 0x80) {
        const char32_t cp = (char32_t(c0 & 0x1F) << 6) | (b(p + 1) & 0x3F);
        // The lower bound refuses overlong forms: C0 A0 would decode to 0x20, but it is not a
        // valid space.
        return cp >= 0x80 && is_unicode_space(cp) ? 2 : 0;
    }
    if ((c0 & 0xF0) == 0xE0 && p + 2 < s.size() && (b(p + 1) & 0xC0) == 0x80 && (b(p + 2) & 0xC0) == 0x80) {
        const char32_t cp = (char32_t(c0 & 0x0F) << 12) | (char32_t(b(p + 1) & 0x3F) << 6) | (b(p + 2) & 0x3F);
        return cp >= 0x800 && is_unicode_space(cp) ? 3 : 0;
    }
    return 0;  // no white space needs four bytes
}

// Start of a white-space sequence that ends exactly at `end`, or `end` if there is none.
std::size_t space_before(std::string_view s, std::size_t end) {
    // UTF-8 cannot be decoded backwards directly, so each possible start is tried. For E3 80 80
    // (U+3000) lengths 1 and 2 begin on a continuation byte and fail, and length 3 matches.
    for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
        if (space_at(s, end - len) == len) return end - len;
    }
    return end;
}

}  // namespace

std::optional<std::int64_t> parse_reading_text(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t n = space_at(text, begin);
        if (n == 0) break;
        begin += n;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = space_before(text, end);
        if (start == end || start < begin) break;
        end = start;
    }
    std::string_view s = text.substr(begin, end - begin);

    // from_chars accepts a leading minus but no plus, so the plus is removed by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const std::size_t digits_from = !s.empty() && s.front() == '-' ? 1 : 0;
    // Empty text and a lone sign end here.
    if (s.size() == digits_from) return std::nullopt;
    for (std::size_t i = digits_from; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    }
    // The plus is already gone from s, so the untrimmed view is asked whether it was there.
    if (digits_from == 1 && text.substr(begin, 1) == "+") return std::nullopt;  // "+-5"

    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number beyond 64 bits, such as 9223372036854775808, fails here although all its characters
    // are digits.
    if (ec != std::errc{} || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::uint32_t decimal_digit_count(std::int64_t value) {
    // log10(0) is minus infinity, so zero needs its own answer.
    if (value == 0) return 1;
    // 250 has a logarithm of about 2.4, which gives 2 + 1 = 3. Converting to double before fabs
    // avoids the overflow that negating the smallest 64-bit value would cause.
    return static_cast<std::uint32_t>(std::floor(std::log10(std::fabs(static_cast<double>(value))))) + 1;
}

std::optional<std::int64_t> vote_candidates(std::span<const std::int64_t> values) {
    std::optional<std::int64_t> kept;
    std::size_t kept_count = 0;
    bool tied = false;
    for (const std::int64_t v : values) {
        if (kept == v) continue;
        const auto count = static_cast<std::size_t>(std::count(values.begin(), values.end(), v));
        if (count > kept_count) {
            kept = v;
            kept_count = count;
            tied = false;
        } else if (count == kept_count) {
            tied = true;
        }
    }
    if (kept_count < 2 || tied) return std::nullopt;
    return kept;
}

// On soft glyphs one binarisation level breaks a stroke open (10 reads as 19), and two levels of
// the single-line mode can agree on that; the raw-line mode then reads it right. So the first
// stage decides alone only when it is unanimous, and otherwise all passes of both stages vote.
std::optional<std::int64_t> read_with_schedule(std::uint32_t glyphs, const PassAttempt& attempt) {
    static constexpr std::array<std::uint8_t, 3> kLevels{128, 100, 60};
    std::vector<std::int64_t> candidates;
    std::size_t readings = 0;
    for (const std::string_view mode : {std::string_view("7"), std::string_view("13")}) {
        for (const std::uint8_t level : kLevels) {
            const std::optional<std::int64_t> v = attempt(level, mode);
            readings += v ? 1 : 0;
            if (v && decimal_digit_count(*v) == glyphs) candidates.push_back(*v);
        }
        const bool unanimous = candidates.size() == readings && readings >= 2 &&
                               std::all_of(candidates.begin(), candidates.end(),
                                           [&](std::int64_t v) { return v == candidates.front(); });
        if (mode == "7" && unanimous) return candidates.front();
    }
    return vote_candidates(candidates);
}

}  // namespace lanewatch
