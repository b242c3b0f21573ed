#include "tui/terminal.hpp"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lanewatch::tui {

namespace {

constexpr std::string_view kResetAndClear = "\x1b[0m\x1b[H\x1b[2J";

int sgr_colour(Color c) {
    switch (c) {
        case Color::Default: return 39;
        case Color::Red: return 31;
        case Color::Green: return 32;
        case Color::Yellow: return 33;
        case Color::Blue: return 34;
        case Color::Magenta: return 35;
        case Color::Cyan: return 36;
        case Color::Gray: return 37;
        case Color::DarkGray: return 90;
        case Color::LightGreen: return 92;
        case Color::LightBlue: return 94;
        case Color::White: return 97;
        default: break;  // the exact colours: see put_colour
    }
    return 39;
}

// Writes the decimal digits of n at p; returns the end.
char* put_number(char* p, unsigned n) {
    char digits[10];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) {
        *p++ = digits[--len];
    }
    return p;
}

void append_cup(std::string& out, unsigned row, unsigned col) {
    char buf[24];
    char* p = buf;
    *p++ = '\x1b';
    *p++ = '[';
    p = put_number(p, row);
    *p++ = ';';
    p = put_number(p, col);
    *p++ = 'H';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

// The colour's SGR parameters after ";" for the foreground (38 family) or background (48).
char* put_colour(char* p, Color c, bool background, ColourDepth depth) {
    if (const auto exact = exact_colour(c)) {
        if (depth == ColourDepth::Direct || depth == ColourDepth::Indexed) {
            *p++ = background ? '4' : '3';
            *p++ = '8';
            *p++ = ';';
            if (depth == ColourDepth::Direct) {
                *p++ = '2';
                for (unsigned v : {unsigned{exact->red}, unsigned{exact->green}, unsigned{exact->blue}}) {
                    *p++ = ';';
                    p = put_number(p, v);
                }
            } else {
                *p++ = '5';
                *p++ = ';';
                p = put_number(p, exact->index);
            }
            return p;
        }
        c = exact->basic;
    }
    return put_number(p, static_cast<unsigned>(sgr_colour(c) + (background ? 10 : 0)));
}

// A full SGR from the reset state, so the previous style never leaks into the next. With
// colour off only the attributes are written.
void append_sgr(std::string& out, Style s, ColourDepth depth) {
    char buf[64];  // "\x1b[0;1;38;2;255;255;255;48;2;255;255;255m" at most
    char* p = buf;
    *p++ = '\x1b';
    *p++ = '[';
    *p++ = '0';
    if (s.bold) {
        *p++ = ';';
        *p++ = '1';
    }
    if (depth != ColourDepth::None) {
        if (s.fg != Color::Default) {
            *p++ = ';';
            p = put_colour(p, s.fg, false, depth);
        }
        if (s.bg != Color::Default) {
            *p++ = ';';
            p = put_colour(p, s.bg, true, depth);
        }
    }
    *p++ = 'm';
    out.append(buf, static_cast<std::size_t>(p - buf));
}

// The offset of the first byte in [from, size) where a and b differ, or size when none does.
// Even a changing frame leaves most of every row as it was: equal stretches are skipped with
// the C library's compare, which uses the widest vector loads the machine has, and only a
// stretch that differs is searched word by word.
inline std::size_t first_difference(const unsigned char* a, const unsigned char* b, std::size_t from,
                                    std::size_t size) {
    constexpr std::size_t kStretch = 16 * sizeof(Cell);
    std::size_t i = from;
    while (i + kStretch <= size && std::memcmp(a + i, b + i, kStretch) == 0) {
        i += kStretch;
    }
#if defined(__SSE2__)
    while (i + 16 <= size) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const auto differing = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (differing != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(differing));
        }
        i += 16;
    }
#endif
    auto word_at = [](const unsigned char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    while (i + 8 <= size && word_at(a + i) == word_at(b + i)) {
        i += 8;
    }
    while (i < size && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Appends the diff of two buffers with the same area to `out`.
void append_diff(std::string& out, const Buffer& previous, const Buffer& next, ColourDepth depth) {
    const Rect& a = next.area();
    Style current{};
    std::uint32_t cursor_x = UINT32_MAX;
    std::uint32_t cursor_y = UINT32_MAX;
    const Cell* before = previous.cells().data();
    const Cell* after = next.cells().data();
    const std::uint32_t width = a.width;
    const std::size_t row_bytes = std::size_t{width} * sizeof(Cell);
    for (std::uint32_t y = 0; y < a.height; ++y) {
        const Cell* old_row = before + std::size_t{y} * width;
        const Cell* row = after + std::size_t{y} * width;
        const auto* old_bytes = reinterpret_cast<const unsigned char*>(old_row);
        const auto* new_bytes = reinterpret_cast<const unsigned char*>(row);
        // Equal cells have equal bytes (see Cell's operator==) and most cells of most frames are
        // unchanged: jump from one differing byte to the next instead of comparing cell by cell.
        // The cell after a changed one often changed too (a new word, a plotted line), so it is
        // looked at directly before searching further.
        auto next_change = [&](std::uint32_t from) {
            return static_cast<std::uint32_t>(
                first_difference(old_bytes, new_bytes, std::size_t{from} * sizeof(Cell), row_bytes) / sizeof(Cell));
        };
        for (std::uint32_t x = next_change(0); x < width;
             x = (x + 1 < width && !(row[x + 1] == old_row[x + 1])) ? x + 1 : next_change(x + 1)) {
            const Cell& n = row[x];
            if (n.covered) {
                continue;
            }
            if (cursor_x != x || cursor_y != y) {
                append_cup(out, y + 1, x + 1);
            }
            if (n.style != current) {
                append_sgr(out, n.style, depth);
                current = n.style;
            }
            const bool wide = x + 1 < width && row[x + 1].covered;
            const std::string_view symbol = n.symbol();
            if (symbol.size() == 1) {
                out.push_back(symbol[0]);
            } else {
                out.append(symbol.empty() ? std::string_view(" ") : symbol);
            }
            cursor_x = x + (wide ? 2 : 1);
            cursor_y = y;
        }
    }
    if (current != Style{}) {
        out += "\x1b[0m";
    }
}

}  // namespace

// The screen between frames is always in the default style (every diff ends by returning
// to it), and the cursor position is unknown, so the first changed cell always gets a CUP.
std::string diff(const Buffer& previous, const Buffer& next, ColourDepth depth) {
    std::string out;
    if (previous.area() == next.area()) {
        append_diff(out, previous, next, depth);
    }
    return out;
}

struct Terminal::Impl {
    std::unique_ptr<Backend> backend;
    bool entered = false;
    Buffer front;  // what the screen shows
    Buffer back;   // the frame being drawn
    std::size_t last_write = 0;
    std::string bytes;
    ColourDepth depth = ColourDepth::Basic;
};

Terminal::Terminal(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Terminal::Terminal(Terminal&&) noexcept = default;

Terminal& Terminal::operator=(Terminal&& other) noexcept {
    if (this != &other) {
        if (impl_) {
            (void)restore();
        }
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Terminal::~Terminal() {
    if (!impl_) {
        return;
    }
    if (auto r = restore(); !r) {
        std::fprintf(stderr, "failed to restore the terminal: %s\n", r.error().message().c_str());
    }
}

Result<Terminal> Terminal::with_backend(std::unique_ptr<Backend> backend, bool enter_backend) {
    if (!backend) {
        return fail("no terminal backend");
    }
    auto impl = std::make_unique<Impl>();
    impl->backend = std::move(backend);
    if (enter_backend) {
        if (auto r = impl->backend->enter(); !r) {
            (void)impl->backend->restore();
            return std::unexpected(Error("failed to enter the terminal's full-screen mode").caused_by(r.error()));
        }
        impl->entered = true;
    }
    return Terminal(std::move(impl));
}

Result<void> Terminal::draw(const std::function<void(Buffer&)>& render) {
    auto size = impl_->backend->size();
    if (!size) {
        return std::unexpected(Error("failed to read the terminal size").caused_by(size.error()));
    }
    std::string& bytes = impl_->bytes;
    bytes.clear();
    if (*size != impl_->front.area()) {
        // A new size invalidates what the screen shows: start from a cleared screen.
        impl_->front.resize(*size);
        impl_->back.resize(*size);
        bytes += kResetAndClear;
    } else {
        impl_->back.reset();
    }
    render(impl_->back);
    append_diff(bytes, impl_->front, impl_->back, impl_->depth);  // reuses the capacity of earlier frames
    impl_->last_write = bytes.size();
    if (!bytes.empty()) {
        if (auto r = impl_->backend->write(bytes); !r) {
            // The screen is now unknown: the next frame repaints everything.
            impl_->front.resize(Rect{});
            return std::unexpected(Error("failed to write to the terminal").caused_by(r.error()));
        }
    }
    std::swap(impl_->front, impl_->back);
    return {};
}

Result<bool> Terminal::poll_event(std::chrono::milliseconds timeout) { return impl_->backend->poll_event(timeout); }

Result<Event> Terminal::read_event() { return impl_->backend->read_event(); }

Result<std::optional<Event>> Terminal::wait_event(std::chrono::milliseconds timeout) {
    auto ready = poll_event(timeout);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return std::nullopt;
    auto event = read_event();
    if (!event) return std::unexpected(event.error());
    return std::optional<Event>(std::move(*event));
}

Result<void> Terminal::restore() {
    if (!impl_ || !impl_->entered) {
        return {};
    }
    impl_->entered = false;
    return impl_->backend->restore();
}

void Terminal::set_colour_depth(ColourDepth depth) {
    if (depth == impl_->depth) return;
    impl_->depth = depth;
    impl_->front.resize(Rect{});  // what the screen shows was written for the old depth
}

ColourDepth Terminal::colour_depth() const { return impl_->depth; }

ColourDepth terminal_colour_depth(std::string_view term, std::string_view colorterm) {
    if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::Direct;
    if (term == "dumb") return ColourDepth::None;
    if (term.ends_with("-direct")) return ColourDepth::Direct;
    if (term.find("256color") != std::string_view::npos) return ColourDepth::Indexed;
    return ColourDepth::Basic;
}

ColourDepth chosen_colour_depth(std::string_view choice, ColourDepth terminal) {
    if (choice == "never") return ColourDepth::None;
    if (choice == "always" && terminal == ColourDepth::None) return ColourDepth::Basic;
    return terminal;
}

std::size_t Terminal::last_write_size() const { return impl_ ? impl_->last_write : 0; }

}  // namespace lanewatch::tui
