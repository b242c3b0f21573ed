/*
 * Splits UTF-8 into grapheme clusters, measures them in terminal cells and encodes single code
 * points, with utf8proc supplying the Unicode data. next_grapheme is the core: display_width adds
 * up its clusters and Line::width adds up spans, whereas char_count counts scalar values and
 * ignores clusters. Invalid input consumes one byte at a time, so the loops over text always
 * advance.
 */
#include "tui/text.hpp"

#include <utf8proc.h>

#include "tui/grapheme.hpp"

namespace lanewatch::tui {

namespace detail {

namespace {

// Width of one cluster from its first scalar value; next_grapheme widens a narrow base
// followed by an emoji presentation selector (U+FE0F), as terminals draw it.
std::size_t scalar_width(utf8proc_int32_t cp) {
    const int w = utf8proc_charwidth(cp);
    return w < 0 ? 0 : static_cast<std::size_t>(w);
}

}  // namespace

// Needs pos < text.size(), since text[pos] is read unchecked. The returned byte count is at least
// 1, so callers can add it to their position and make progress.
Grapheme next_grapheme(std::string_view text, std::size_t pos) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    const auto first = static_cast<unsigned char>(text[pos]);
    // Fast path: ASCII followed by ASCII (or the end) is always a cluster of its own,
    // except CR LF, which we never draw anyway.
    if (first < 0x80 && (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80)) {
        return Grapheme{1, printable_ascii(first) ? 1u : 0u, false};
    }
    utf8proc_int32_t cp = 0;
    auto start = static_cast<utf8proc_ssize_t>(pos);
    utf8proc_ssize_t n = utf8proc_iterate(bytes + start, size - start, &cp);
    if (n <= 0) {
        return Grapheme{1, 1, true};
    }
    Grapheme g{static_cast<std::size_t>(n), (first < 0x80 && !printable_ascii(first)) ? 0 : scalar_width(cp), false};
    // Control characters take no cell whatever the width table says; this also covers U+0080 to
    // U+009F, which the ASCII test above misses.
    if (utf8proc_category(cp) == UTF8PROC_CATEGORY_CC) {
        g.width = 0;
    }
    // Has to live across the whole loop: some breaks depend on more than the neighbouring pair.
    // Two regional indicators join into a flag, but a third starts a new cluster.
    utf8proc_int32_t state = 0;
    utf8proc_int32_t prev = cp;
    utf8proc_ssize_t at = start + n;
    while (at < size) {
        utf8proc_int32_t next = 0;
        const utf8proc_ssize_t m = utf8proc_iterate(bytes + at, size - at, &next);
        // An invalid byte ends the cluster and is left for the next call to report.
        if (m <= 0 || utf8proc_grapheme_break_stateful(prev, next, &state)) {
            break;
        }
        // U+2764 followed by U+FE0F grows from 1 cell to 2. Other joined scalars add bytes but no
        // width.
        if (next == 0xFE0F && g.width == 1) {
            g.width = 2;
        }
        prev = next;
        at += m;
    }
    g.bytes = static_cast<std::size_t>(at - start);
    return g;
}

// out needs room for 4 bytes, and no terminator is written. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
std::size_t encode_utf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace detail

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // Plain ASCII without a combining sequence after it: no call per byte.
        const auto byte = static_cast<unsigned char>(text[pos]);
        // Same test as the fast path in next_grapheme; the two must agree, or widths would differ
        // from the clusters drawn.
        if (byte < 0x80 && (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80)) {
            width += detail::printable_ascii(byte) ? 1 : 0;
            ++pos;
            continue;
        }
        const detail::Grapheme g = detail::next_grapheme(text, pos);
        width += g.width;
        pos += g.bytes;
    }
    return width;
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + at, size - at, &cp);
        // Here "e" plus U+0301 counts 2, though display_width gives 1.
        at += n > 0 ? n : 1;
        ++count;
    }
    return count;
}

std::string to_utf8(char32_t cp) {
    char bytes[4];
    return std::string(bytes, detail::encode_utf8(cp, bytes));
}

std::size_t Line::width() const {
    std::size_t w = 0;
    for (const Span& s : spans) {
        // Each span is measured alone, so clusters do not join across a span boundary.
        w += display_width(s.text);
    }
    return w;
}

std::string Line::text() const {
    std::string out;
    for (const Span& s : spans) {
        out += s.text;
    }
    return out;
}

}  // namespace lanewatch::tui
