#pragma once
// Looking at a rendered buffer the way a user reads the screen.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/buffer.hpp"

namespace lanewatch::test {

struct Pos {
    std::uint16_t x;
    std::uint16_t y;
    friend bool operator==(const Pos&, const Pos&) = default;
};

inline std::vector<std::string> code_points(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the three bytes of "─" stay in
        // one string while an ASCII letter gets its own.
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
            ++n;
        }
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Where `needle` starts, one code point per cell, scanning rows top to bottom.
inline std::optional<Pos> find(const tui::Buffer& buf, std::string_view needle) {
    const auto wanted = code_points(needle);
    const tui::Rect& a = buf.area();
    for (std::uint32_t y = a.top(); y < a.bottom(); ++y) {
        // The sum is wider than 16 bits and cannot wrap. A needle longer than the row is never
        // compared, and an empty one matches at once in the first row.
        for (std::uint32_t x = a.left(); x + wanted.size() <= a.right(); ++x) {
            bool match = true;
            for (std::size_t i = 0; i < wanted.size() && match; ++i) {
                match = buf.at(static_cast<std::uint16_t>(x + i), static_cast<std::uint16_t>(y)).symbol() == wanted[i];
            }
            if (match) {
                return Pos{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
            }
        }
    }
    return std::nullopt;
}

inline bool contains(const tui::Buffer& buf, std::string_view needle) {
    return find(buf, needle).has_value();
}

// The text of cells [x, x + width) of row y.
inline std::string cells_text(const tui::Buffer& buf, std::uint16_t x, std::uint16_t y, std::uint16_t width) {
    std::string out;
    for (std::uint16_t i = 0; i < width; ++i) {
        out += buf.at(static_cast<std::uint16_t>(x + i), y).symbol();
    }
    return out;
}

inline tui::Style style_at(const tui::Buffer& buf, std::uint16_t x, std::uint16_t y) {
    return buf.at(x, y).style;
}

inline bool all_blank(const tui::Buffer& buf) {
    for (const std::string& line : buf.lines()) {
        if (line.find_first_not_of(' ') != std::string::npos) {
            return false;
        }
    }
    return true;
}

// Whether the box whose top border begins with `top_left` (the key help: "┌ Keys") shows every
// line whole: its right border unbroken, with a blank cell before it on each row.
inline bool box_lines_whole(const tui::Buffer& buf, std::string_view top_left = "┌ Keys") {
    const auto top = find(buf, top_left);
    if (!top) return false;
    std::uint16_t right = top->x;
    while (buf.at(right, top->y).symbol() != "┐") ++right;
    for (std::uint16_t y = top->y + 1; buf.at(top->x, y).symbol() != "└"; ++y) {
        if (buf.at(right, y).symbol() != "│" || buf.at(static_cast<std::uint16_t>(right - 1), y).symbol() != " ") {
            return false;
        }
    }
    return true;
}

// A screen full of "x", so what a box over it leaves alone shows.
inline tui::Buffer filled(std::uint16_t width, std::uint16_t height) {
    tui::Buffer buf({0, 0, width, height});
    for (std::uint16_t y = 0; y < height; ++y) buf.set_string(0, y, std::string(width, 'x'), tui::fg(tui::Color::Red));
    return buf;
}

}  // namespace lanewatch::test
