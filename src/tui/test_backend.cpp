/*
 * Turns terminal output back into a Buffer and stands in for a platform console with scripted
 * input. replay walks the bytes once: escape sequences move the position, clear the screen or
 * change the running style, and other text is painted in that style. It can therefore check what
 * Terminal::draw wrote against the frame that was drawn. The backend half keeps its data in shared
 * state: writes are appended there, and events are taken from its queue in order.
 */
#include "tui/test_backend.hpp"

#include <charconv>

#include "tui/grapheme.hpp"

namespace lanewatch::tui {

namespace {

// Exact colours written at Basic depth come back as their named fallback: Orange is sent as 33 and
// reads as Yellow.
Color colour_of(int code) {
    switch (code) {
        case 31: return Color::Red;
        case 32: return Color::Green;
        case 33: return Color::Yellow;
        case 34: return Color::Blue;
        case 35: return Color::Magenta;
        case 36: return Color::Cyan;
        case 37: return Color::Gray;
        case 90: return Color::DarkGray;
        case 92: return Color::LightGreen;
        case 94: return Color::LightBlue;
        case 97: return Color::White;
        default: return Color::Default;
    }
}

// Splits at ";", so "0;1;31" gives {0, 1, 31}. A field without digits stays 0, and empty text
// still gives {0}, so callers may read the first element unchecked.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find(';', pos), text.size());
        int value = 0;
        std::from_chars(text.data() + pos, text.data() + end, value);
        out.push_back(value);
        pos = end + 1;
    }
    return out;
}

// The exact colour written as 24-bit ("2;r;g;b") or indexed ("5;n") after a 38 or 48 at
// `codes[i]`; `i` moves past what it read. Other colours read as the default.
Color extended_colour(const std::vector<int>& codes, std::size_t& i) {
    constexpr Color exact[] = {Color::Orange,   Color::SkyBlue,    Color::BluishGreen,  Color::LemonYellow,
                               Color::DeepBlue, Color::Vermillion, Color::ReddishPurple};
    if (i + 2 < codes.size() && codes[i + 1] == 5) {
        const int index = codes[i + 2];
        // Stops on the last parameter read, as the caller's loop steps past it. Left unskipped,
        // the red 0 in "38;2;0;158;115" would be taken as a reset.
        i += 2;
        for (Color c : exact) {
            // Orange's nearest index is 178 (16 + 36*4 + 6*3), so "38;5;178" reads as Orange.
            if (exact_colour(c)->index == index) return c;
        }
    } else if (i + 4 < codes.size() && codes[i + 1] == 2) {
        const int r = codes[i + 2], g = codes[i + 3], b = codes[i + 4];
        i += 4;
        for (Color c : exact) {
            const ExactColour e = *exact_colour(c);
            if (e.red == r && e.green == g && e.blue == b) return c;
        }
    }
    return Color::Default;
}

void apply_sgr(Style& style, std::string_view params) {
    const std::vector<int> codes = parameters(params);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        if (code == 0) {
            style = {};
        } else if (code == 1) {
            style.bold = true;
        } else if (code == 22) {
            style.bold = false;
        } else if (code == 39) {
            style.fg = Color::Default;
        } else if (code == 49) {
            style.bg = Color::Default;
        } else if (code == 38) {
            style.fg = extended_colour(codes, i);
        } else if (code == 48) {
            style.bg = extended_colour(codes, i);
        } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
            // Background codes are the foreground ones plus 10: 41 becomes 31 (Red), 100 becomes
            // 90 (DarkGray).
            style.bg = colour_of(code - 10);
        } else {
            style.fg = colour_of(code);
        }
    }
}

}  // namespace

Buffer replay(std::string_view bytes, Rect size) {
    Buffer screen(size);
    Style style{};
    std::uint32_t x = size.x;
    std::uint32_t y = size.y;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes[pos] == '\x1b' && pos + 1 < bytes.size() && bytes[pos + 1] == '[') {
            std::size_t end = pos + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) {
                ++end;
            }
            // A sequence cut off before its final byte ends the replay, keeping what was painted
            // so far.
            if (end >= bytes.size()) {
                break;
            }
            const std::string_view params = bytes.substr(pos + 2, end - pos - 2);
            const bool private_mode = !params.empty() && params[0] == '?';
            if (!private_mode) {
                switch (bytes[end]) {
                    case 'H': {
                        const std::vector<int> p = parameters(params);
                        // Positions are 1-based and a missing or zero one counts as 1: "3;5" lands
                        // two rows down and four columns right of the origin.
                        y = size.y + static_cast<std::uint32_t>(std::max(p[0], 1) - 1);
                        x = size.x + static_cast<std::uint32_t>(std::max(p.size() > 1 ? p[1] : 1, 1) - 1);
                        break;
                    }
                    case 'J': screen.reset(); break;
                    case 'm': apply_sgr(style, params); break;
                    default: break;
                }
            }
            pos = end + 1;
            continue;
        }
        const detail::Grapheme g = detail::next_grapheme(bytes, pos);
        // Text outside the buffer is dropped without wrapping, and zero-width clusters are
        // skipped.
        if (g.width > 0 && y < size.bottom() && x < size.right()) {
            // A real terminal paints the cell's background and attributes in the current style.
            Cell& cell = screen.at(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
            // Cleared first so that no earlier colour or bold can remain where the current style
            // is Default.
            cell.style = {};
            screen.set_string(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), bytes.substr(pos, g.bytes),
                              style);
            x += g.width;
        }
        pos += g.bytes;
    }
    return screen;
}

// Other holders of the shared state can still inspect it once a Terminal owns the backend.
TestBackend::TestBackend(std::uint16_t width, std::uint16_t height) : state_(std::make_shared<State>()) {
    state_->size = Rect{0, 0, width, height};
}

Result<void> TestBackend::enter() {
    state_->entered = true;
    ++state_->enter_calls;
    return {};
}

Result<void> TestBackend::restore() {
    state_->entered = false;
    // Terminal::restore clears its own flag first, so an explicit restore followed by the
    // destructor counts once.
    ++state_->restore_calls;
    return {};
}

Result<Rect> TestBackend::size() { return state_->size; }

Result<void> TestBackend::write(std::string_view bytes) {
    // Refused before anything is recorded, so the log holds accepted bytes only.
    if (state_->fail_writes) {
        return fail("test backend: write refused");
    }
    state_->written += bytes;
    // One entry per call; an unchanged frame adds none, since Terminal::draw skips empty writes.
    state_->writes.push_back(bytes.size());
    return {};
}

// Ignores the time-out and answers at once, so an empty queue looks like a wait that ran out.
Result<bool> TestBackend::poll_event(std::chrono::milliseconds) { return !state_->events.empty(); }

Result<Event> TestBackend::read_event() {
    // Fails where a console would block, so a test that reads too far gets an error instead of
    // hanging.
    if (state_->events.empty()) {
        return fail("test backend: no scripted event left");
    }
    Event e = state_->events.front();
    state_->events.pop_front();
    return e;
}

}  // namespace lanewatch::tui
