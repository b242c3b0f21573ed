/*
 * Draws text, symbol runs, styles and blanks into a grid of cells stored row by row. set_string
 * and set_line both go through write_text, which clips, measures clusters and reports whether the
 * text was cut. Code that overwrites part of a row calls release on the edge cells first, then
 * sets symbol, covered and style itself; reset and resize replace every cell and need no release.
 * cells_ must keep one cell per position of area_, since at() computes its index from area_.
 */
#include "tui/buffer.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "tui/grapheme.hpp"

namespace lanewatch::tui {

void Cell::set_cut_symbol(std::string_view s) {
    // s is longer than kMaxSymbolBytes here, so s[n] is readable from the start. If a three-byte
    // character begins at byte 13, s[15] and s[14] are continuation bytes, n falls to 13 and the
    // character is left out whole.
    std::size_t n = kMaxSymbolBytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) {
        --n;  // never keep half of a multi-byte character
    }
    // Zeroing the unused bytes is what lets operator== compare cells as raw words.
    bytes_ = {};
    std::memcpy(bytes_.data(), s.data(), n);
    len_ = static_cast<std::uint8_t>(n);
}

Buffer::Buffer(Rect area) : area_(area), cells_(area.area()) {}

namespace {

struct WriteResult {
    std::uint16_t cells = 0;
    // False when text was left over. cells alone cannot tell, since a wide symbol that does not
    // fit leaves a column unused.
    bool complete = true;
};

// Makes (x, y) safe to overwrite: blanks the other half of a width-2 symbol it belongs to.
inline void release(Buffer& buf, std::uint32_t x, std::uint16_t y) {
    // Only the neighbours change, and they keep their style; the caller must still clear covered
    // on the cell itself.
    const Rect& a = buf.area();
    Cell& cell = buf.at(static_cast<std::uint16_t>(x), y);
    if (cell.covered && x > a.left()) {
        buf.at(static_cast<std::uint16_t>(x - 1), y).set_char(' ');
    }
    if (x + 1 < a.right()) {
        Cell& right = (&cell)[1];
        if (right.covered) {
            right.covered = false;
            right.set_char(' ');
        }
    }
}

WriteResult write_text(Buffer& buf, std::uint16_t x, std::uint16_t y, std::string_view text, Style style,
                              std::uint16_t max_width) {
    const Rect& a = buf.area();
    if (y < a.top() || y >= a.bottom() || x < a.left() || x >= a.right()) {
        return {0, text.empty()};
    }
    // The sum needs 32 bits: x = 10 with the default max_width gives 65545, which 16 bits would
    // turn into 9.
    const std::uint32_t limit = std::min<std::uint32_t>(a.right(), std::uint32_t{x} + max_width);
    Cell* const row = &buf.at(a.left(), y);  // row[c - a.left()] is column c
    std::uint32_t cx = x;
    for (std::size_t pos = 0; pos < text.size();) {
        // A run of printable ASCII takes one cell per byte with no lookup, except a last byte
        // that a combining sequence may follow. Only the run's two ends can cut a wide symbol
        // that lies partly outside it; the inner cells are all overwritten anyway.
        std::size_t end = pos;
        while (end < text.size() && detail::printable_ascii(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        // In "ne" followed by U+0301 the run shrinks to "n", and "e" goes to next_grapheme
        // together with its mark.
        if (end > pos && end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) {
            --end;
        }
        if (end > pos) {
            const std::size_t n = end - pos;
            // cx never passes limit, so the subtraction cannot wrap. It is 0 once the room is used
            // up, and the text then counts as cut.
            const auto fit = static_cast<std::uint32_t>(std::min<std::size_t>(n, limit - cx));
            if (fit > 0) {
                release(buf, cx, y);
                release(buf, cx + fit - 1, y);
                Cell* cell = row + (cx - a.left());
                for (std::uint32_t i = 0; i < fit; ++i, ++cell) {
                    cell->set_char(text[pos + i]);
                    cell->covered = false;
                    cell->style = cell->style.patched(style);
                }
                cx += fit;
            }
            if (fit < n) {
                return {static_cast<std::uint16_t>(cx - x), false};
            }
            pos = end;
            continue;
        }
        const detail::Grapheme g = detail::next_grapheme(text, pos);
        if (g.width == 0) {
            pos += g.bytes;
            continue;
        }
        // With limit 10 and cx 9, a width of 2 gives 11, so the write ends and column 9 stays as
        // it was.
        if (cx + g.width > limit) {
            return {static_cast<std::uint16_t>(cx - x), false};
        }
        release(buf, cx, y);
        Cell& cell = buf.at(static_cast<std::uint16_t>(cx), y);
        if (g.invalid) {
            cell.set_symbol(detail::kReplacement);
        } else if (g.bytes == 1) {
            cell.set_char(text[pos]);
        } else {
            cell.set_symbol(text.substr(pos, g.bytes));
        }
        cell.covered = false;
        cell.style = cell.style.patched(style);
        if (g.width == 2) {
            // The right half may land on the left half of another wide symbol, whose own right
            // half at cx + 2 must then be blanked.
            release(buf, cx + 1, y);
            Cell& right = buf.at(static_cast<std::uint16_t>(cx + 1), y);
            right.set_symbol("");
            right.covered = true;
            right.style = cell.style;
        }
        cx += g.width;
        pos += g.bytes;
    }
    return {static_cast<std::uint16_t>(cx - x), true};
}

}  // namespace

std::uint16_t Buffer::set_string(std::uint16_t x, std::uint16_t y, std::string_view text, Style style,
                                 std::uint16_t max_width) {
    return write_text(*this, x, y, text, style, max_width).cells;
}

// Gives the inline set_cell in the header a way to reach release, which is local to this file.
void Buffer::release_wide(std::uint16_t x, std::uint16_t y) { release(*this, x, y); }

std::uint16_t Buffer::set_line(std::uint16_t x, std::uint16_t y, const Line& line, std::uint16_t max_width) {
    std::uint16_t written = 0;
    for (const Span& span : line.spans) {
        if (written >= max_width) {
            break;
        }
        const std::uint32_t cx = std::uint32_t{x} + written;
        if (cx >= area_.right()) {
            break;
        }
        const WriteResult r = write_text(*this, static_cast<std::uint16_t>(cx), y, span.text, span.style,
                                         static_cast<std::uint16_t>(max_width - written));
        written = static_cast<std::uint16_t>(written + r.cells);
        if (!r.complete) {
            break;  // a wide symbol did not fit: nothing after it may appear in its place
        }
    }
    return written;
}

void Buffer::set_run(std::uint16_t x, std::uint16_t y, std::uint16_t count, std::string_view symbol, Style style) {
    if (y < area_.top() || y >= area_.bottom()) {
        return;
    }
    // Unlike in set_string, a start left of the buffer is clipped, not refused: with left 4, x 2
    // and count 5, columns 4 to 6 are written.
    const std::uint32_t first = std::max<std::uint32_t>(x, area_.left());
    const std::uint32_t end = std::min<std::uint32_t>(std::uint32_t{x} + count, area_.right());
    if (first >= end) {
        return;
    }
    release(*this, first, y);
    release(*this, end - 1, y);
    Cell blank;
    blank.set_symbol(symbol);
    Cell* cell = &at(static_cast<std::uint16_t>(first), y);
    for (std::uint32_t i = first; i < end; ++i, ++cell) {
        // The old style is read before the cell is replaced, because blank carries the default
        // style.
        const Style patched = cell->style.patched(style);
        *cell = blank;
        cell->style = patched;
    }
}

void Buffer::set_style(Rect area, Style style) {
    if (style == Style{}) {
        return;  // laying the default style over any style leaves it as it was
    }
    const Rect r = area.intersection(area_);
    for (std::uint32_t y = r.top(); y < r.bottom(); ++y) {
        for (std::uint32_t x = r.left(); x < r.right(); ++x) {
            Cell& c = at(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
            c.style = c.style.patched(style);
        }
    }
}

void Buffer::clear(Rect area) {
    const Rect r = area.intersection(area_);
    if (r.empty()) {
        return;
    }
    for (std::uint32_t y = r.top(); y < r.bottom(); ++y) {
        const auto row = static_cast<std::uint16_t>(y);
        // A wide symbol may straddle either edge: clearing from column 5 also blanks column 4 when
        // the symbol began there. The empty check above guarantees that both edge cells exist.
        release(*this, r.left(), row);
        release(*this, r.right() - 1, row);
        for (std::uint32_t x = r.left(); x < r.right(); ++x) {
            at(static_cast<std::uint16_t>(x), row).reset();
        }
    }
}

void Buffer::reset() {
    // Runs every frame over the whole screen: copy blanks in doubling blocks (memcpy speed)
    // rather than one 20-byte cell at a time.
    static_assert(std::is_trivially_copyable_v<Cell>);
    const std::size_t n = cells_.size();
    if (n == 0) {
        return;
    }
    cells_[0] = Cell{};
    for (std::size_t done = 1; done < n;) {
        // chunk never exceeds done, so source and target do not overlap, as memcpy requires. After
        // the first cell, ten cells are filled by blocks of 1, 2, 4 and 2.
        const std::size_t chunk = std::min(done, n - done);
        std::memcpy(static_cast<void*>(cells_.data() + done), cells_.data(), chunk * sizeof(Cell));
        done += chunk;
    }
}

void Buffer::resize(Rect area) {
    area_ = area;
    // This may reallocate, so references obtained from at() do not survive a resize.
    cells_.assign(area.area(), Cell{});
}

std::vector<std::string> Buffer::lines() const {
    std::vector<std::string> out;
    out.reserve(area_.height);
    for (std::size_t row = 0; row < area_.height; ++row) {
        std::string line;
        for (std::size_t col = 0; col < area_.width; ++col) {
            const Cell& c = cells_[row * area_.width + col];
            if (!c.covered) {
                line += c.symbol();
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace lanewatch::tui
