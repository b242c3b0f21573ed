#pragma once
// A rectangular grid of cells. Every write is clipped to the buffer and to the target area.
// A width-2 symbol occupies its cell and marks the next one as covered; covered cells are
// skipped when the buffer is written out. Overwriting either half of a width-2 symbol blanks
// the other half, so a row never holds half a symbol.
// Writes lay their style over the cell's (Style::patched): a Default colour keeps the colour
// already there, so a row style set first shows under text drawn later.
// Zero-width clusters (control characters, a combining mark with no base) are not drawn;
// invalid UTF-8 bytes are drawn as U+FFFD, one cell each.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tui/rect.hpp"
#include "tui/style.hpp"
#include "tui/text.hpp"

namespace lanewatch::tui {

class Cell {
public:
    Cell() { set_char(' '); }

    std::string_view symbol() const { return {bytes_.data(), len_}; }
    // Keeps at most the first kMaxSymbolBytes bytes (a grapheme longer than that is cut).
    void set_symbol(std::string_view s) {
        if (s.size() > kMaxSymbolBytes) {
            set_cut_symbol(s);
            return;
        }
        bytes_ = {};
        std::memcpy(bytes_.data(), s.data(), s.size());
        len_ = static_cast<std::uint8_t>(s.size());
    }
    void set_char(char c) { bytes_ = {}; bytes_[0] = c; len_ = 1; }

    Style style{};
    bool covered = false;  // the right half of a width-2 symbol to the left

    void reset() { set_char(' '); style = {}; covered = false; }

    friend bool operator==(const Cell& a, const Cell& b) {
        // A cell is 20 bytes without padding and unused symbol bytes are always zero, so equal
        // cells have equal bytes: three word compares instead of a memcmp call (the diff's hot loop).
        static_assert(sizeof(Cell) == 20);
        std::uint64_t a0, a1, b0, b1;
        std::uint32_t a2, b2;
        const auto* pa = reinterpret_cast<const unsigned char*>(&a);
        const auto* pb = reinterpret_cast<const unsigned char*>(&b);
        std::memcpy(&a0, pa, 8);
        std::memcpy(&b0, pb, 8);
        std::memcpy(&a1, pa + 8, 8);
        std::memcpy(&b1, pb + 8, 8);
        std::memcpy(&a2, pa + 16, 4);
        std::memcpy(&b2, pb + 16, 4);
        return ((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2)) == 0;
    }

    static constexpr std::size_t kMaxSymbolBytes = 15;

private:
    void set_cut_symbol(std::string_view s);  // the rare symbol longer than kMaxSymbolBytes

    std::array<char, kMaxSymbolBytes> bytes_{};
    std::uint8_t len_ = 0;
};

class Buffer {
public:
    explicit Buffer(Rect area = {});

    const Rect& area() const { return area_; }
    // Cells by absolute coordinates inside area(); out-of-range access is a programming error.
    Cell& at(std::uint16_t x, std::uint16_t y) { return cells_[index(x, y)]; }
    const Cell& at(std::uint16_t x, std::uint16_t y) const { return cells_[index(x, y)]; }
    // All cells, row by row from the top-left.
    const std::vector<Cell>& cells() const { return cells_; }

    // Writes `text` at (x, y) in `style`, one grapheme per cell, stopping before `max_width`
    // cells or the buffer's right edge; a wide grapheme that would not fit whole is not drawn.
    // Returns the number of cells written.
    std::uint16_t set_string(std::uint16_t x, std::uint16_t y, std::string_view text, Style style,
                             std::uint16_t max_width = UINT16_MAX);
    // Writes one symbol the caller knows to be one cell wide (a border or Braille character)
    // at (x, y), skipping the width lookup; nothing happens outside the buffer.
    // Inline: widgets call it for every border and plot cell.
    void set_cell(std::uint16_t x, std::uint16_t y, std::string_view symbol, Style style) {
        if (y < area_.top() || y >= area_.bottom() || x < area_.left() || x >= area_.right()) {
            return;
        }
        Cell& cell = at(x, y);
        if (cell.covered || (x + 1u < area_.right() && (&cell)[1].covered)) {
            release_wide(x, y);
        }
        cell.set_symbol(symbol);
        cell.covered = false;
        cell.style = cell.style.patched(style);
    }
    // Writes the same one-cell symbol into `count` cells from (x, y) rightwards, as set_cell
    // would one by one (clipped to the buffer): borders and axis lines.
    void set_run(std::uint16_t x, std::uint16_t y, std::uint16_t count, std::string_view symbol, Style style);
    // Writes the spans of a line from (x, y), at most `max_width` cells. Returns cells written.
    std::uint16_t set_line(std::uint16_t x, std::uint16_t y, const Line& line, std::uint16_t max_width);
    // Applies a style to every cell of `area` (clipped).
    void set_style(Rect area, Style style);
    // Resets every cell of `area` (clipped) to a blank in the default style.
    void clear(Rect area);
    // Resets the whole buffer.
    void reset();
    // Changes the size, keeping nothing.
    void resize(Rect area);

    // For tests: each row as text, covered cells omitted, trailing spaces kept.
    std::vector<std::string> lines() const;

private:
    // Blanks the other half of a width-2 symbol that (x, y) belongs to, before it is overwritten.
    void release_wide(std::uint16_t x, std::uint16_t y);

    std::size_t index(std::uint16_t x, std::uint16_t y) const {
        return static_cast<std::size_t>(y - area_.y) * area_.width + (x - area_.x);
    }

    Rect area_;
    std::vector<Cell> cells_;
};

}  // namespace lanewatch::tui
