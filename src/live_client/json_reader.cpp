/*
 * Builds an nlohmann::json tree from text in one forward pass, writing each value straight into
 * its final place. All parsing steps share one cursor: the tree walk tells containers from scalars
 * by their first character, and helpers for scalars, keys and escapes leave the cursor just past
 * what they accepted. A failure at any depth travels up as false or a null slot and ends the whole
 * read, so neither the cursor nor the half-built tree matters afterwards. The text is only viewed
 * and must stay alive during the read.
 */
#include "live_client/json_reader.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace lanewatch {
namespace {

using json = nlohmann::json;

// Good for one read, since nothing rewinds the cursor. The text need not end in a NUL, so p_ has
// to be compared with end_ before it is dereferenced.
class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    std::optional<json> document() {
        // The casts matter where char is signed: there the byte 0xEF is negative and would not
        // equal 0xEF. Fewer than three bytes cannot hold the mark, so the length is tested first.
        if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF &&
            static_cast<unsigned char>(p_[1]) == 0xBB && static_cast<unsigned char>(p_[2]) == 0xBF) {
            p_ += 3;
        }
        json root;
        if (!value_tree(root)) return std::nullopt;
        // Only whitespace may follow the root value; "{} x" or "1 2" stops short of the end and
        // gives nothing.
        skip_space();
        if (p_ != end_) return std::nullopt;
        return root;
    }

private:
    // Nesting is kept on the heap, not the call stack, so deep input cannot exhaust it.
    struct Level {
        // Points into the tree being built. It stays valid because a container gets no new member
        // while a child of it is still open.
        json* node;
        bool is_object;
    };

    // Each outer turn fills *slot, then the inner loop decides where the next value goes. For
    // [1,{"a":2}]: the array opens a level, 1 fills its first slot, the comma adds a second, the
    // object opens there and 2 fills "a"; then } and ] each close a level and the empty stack ends
    // the read.
    bool value_tree(json& root) {
        std::vector<Level> stack;
        json* slot = &root;
        for (;;) {
            skip_space();
            if (p_ == end_) return false;
            // Read one value into *slot; containers open a level instead.
            const char c = *p_;
            if (c == '{' || c == '[') {
                ++p_;
                const bool is_object = c == '{';
                *slot = is_object ? json(json::value_t::object) : json(json::value_t::array);
                stack.push_back({slot, is_object});
                skip_space();
                // An empty container has to be caught here, as the path below demands a member. A
                // comma demands one too, which is why [1,] fails.
                if (p_ != end_ && *p_ == (is_object ? '}' : ']')) {
                    ++p_;
                    stack.pop_back();
                } else {
                    slot = is_object ? object_slot(*stack.back().node) : array_slot(*stack.back().node);
                    if (slot == nullptr) return false;
                    continue;
                }
            } else if (!scalar(*slot)) {
                return false;
            }
            // After a value: close finished levels, or move to the next member.
            for (;;) {
                // The root is complete; whatever follows it is for document() to judge.
                if (stack.empty()) return true;
                skip_space();
                if (p_ == end_) return false;
                const Level& level = stack.back();
                if (*p_ == ',') {
                    ++p_;
                    slot = level.is_object ? object_slot(*level.node) : array_slot(*level.node);
                    if (slot == nullptr) return false;
                    // Leaves only the inner loop, so the outer one reads the next value into the
                    // new slot.
                    break;
                }
                if (*p_ != (level.is_object ? '}' : ']')) return false;
                ++p_;
                // The container just closed is itself a finished value of the level below, so the
                // loop goes round again; this is how "]]" closes two levels.
                stack.pop_back();
            }
        }
    }

    // Appends a null element for the caller to fill. Growth may move the earlier elements, which
    // is harmless because they are finished and no open level points at them.
    json* array_slot(json& array) {
        auto& items = array.get_ref<json::array_t&>();
        items.emplace_back();
        return &items.back();
    }

    // Reads `"key" :` and returns the member to fill; a repeated key is overwritten.
    json* object_slot(json& object) {
        skip_space();
        if (p_ == end_ || *p_ != '"') return nullptr;
        ++p_;
        std::string key;
        if (!string_body(key)) return nullptr;
        skip_space();
        if (p_ == end_ || *p_ != ':') return nullptr;
        ++p_;
        auto& members = object.get_ref<json::object_t&>();
        // For {"a":1,"a":2} the second "a" finds the existing member, and its slot is reset and
        // filled again with 2.
        auto [it, inserted] = members.try_emplace(std::move(key));
        if (!inserted) it->second = json();
        return &it->second;
    }

    // The caller has checked that a character is left. One that starts no value, such as a stray
    // ], falls through to number(), which rejects it.
    bool scalar(json& out) {
        switch (*p_) {
            case '"': {
                ++p_;
                std::string text;
                if (!string_body(text)) return false;
                out = std::move(text);
                return true;
            }
            // The assignment runs only after a match, and the comma turns its result into true.
            case 't': return literal("true") && (out = true, true);
            case 'f': return literal("false") && (out = false, true);
            case 'n': return literal("null") && (out = nullptr, true);
            default: return number(out);
        }
    }

    // Does not look at what follows the word: "truex" matches here and fails afterwards on the x.
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
            return false;
        }
        p_ += word.size();
        return true;
    }

    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Walks the JSON grammar first and converts the same characters afterwards, because from_chars
    // alone would also take forms JSON forbids, such as "1." or "inf".
    bool number(json& out) {
        const char* start = p_;
        bool negative = false;
        if (p_ != end_ && *p_ == '-') {
            negative = true;
            ++p_;
        }
        if (p_ == end_ || !is_digit(*p_)) return false;
        // A leading zero ends the integer part, so "01" leaves the 1 unread and the caller rejects
        // it.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
        }
        if (integral) {
            // The sign picks the stored type: -5 becomes a signed integer, 5 an unsigned one. Code
            // that reads integers from the tree must expect both.
            if (negative) {
                std::int64_t value = 0;
                const auto r = std::from_chars(start, p_, value);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                const auto r = std::from_chars(start, p_, value);
                if (r.ec == std::errc() && r.ptr == p_) {
                    out = value;
                    return true;
                }
            }
            // Too large for 64 bits: held as a floating-point number.
        }
        // Reached by fractions, exponents and oversized integers; 18446744073709551616, one above
        // the unsigned maximum, lands here.
        double value = 0.0;
        const auto r = std::from_chars(start, p_, value);
        if (r.ec == std::errc() && r.ptr == p_) {
            out = value;
            return true;
        }
        // Out of range: an underflow reads as what strtod gives (zero or a denormal); an
        // overflow is no number a double can hold, and no valid document.
        const std::string copy(start, p_);
        // strtod needs a terminated string, hence the copy. 1e400 comes back infinite and is
        // rejected, while 1e-400 comes back as zero and is kept.
        value = std::strtod(copy.c_str(), nullptr);
        if (!std::isfinite(value)) return false;
        out = value;
        return true;
    }

    static int hex_value(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Moves the cursor only when all four digits are good. Each digit shifts in four bits, so
    // "00e9" gives 0xE9.
    bool hex4(std::uint32_t& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex_value(p_[i]);
            if (h < 0) return false;
            out = (out << 4) | static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        return true;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate, which escape() ensures. 0xE9 takes
    // the two-byte form: 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    static void append_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Starts just after the backslash, which the caller has consumed.
    bool escape(std::string& out) {
        if (p_ == end_) return false;
        const char c = *p_++;
        switch (c) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate needs a high one before it
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, cp);
        return true;
    }

    // One UTF-8 sequence starting with a byte >= 0x80, checked as RFC 3629 requires.
    bool utf8_sequence(std::string& out) {
        const auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        const unsigned char b0 = byte(0);
        std::ptrdiff_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        // C0 and C1 could only start overlong forms of ASCII, 80 to BF are continuation bytes, and
        // F5 upwards lies beyond U+10FFFF; all of them end in the last branch.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            // A lower second byte would encode a value that fits in two bytes.
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;  // no encoded surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0) low = 0x90;
            // A higher second byte would pass U+10FFFF.
            if (b0 == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Must come before byte(1) and the later bytes are read, as the text may end inside a
        // sequence.
        if (end_ - p_ < length) return false;
        if (byte(1) < low || byte(1) > high) return false;
        for (std::ptrdiff_t i = 2; i < length; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF) return false;
        }
        out.append(p_, static_cast<std::size_t>(length));
        p_ += length;
        return true;
    }

    // After the opening quote, up to and including the closing one.
    bool string_body(std::string& out) {
        for (;;) {
            // Plain ASCII is gathered into a run and appended in one go; a quote, backslash,
            // control character or non-ASCII byte ends the run.
            const char* run = p_;
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (!escape(out)) return false;
            } else if (c < 0x20) {
                // Control characters are valid in a string only when escaped, so a raw line break
                // fails.
                return false;
            } else if (!utf8_sequence(out)) {
                return false;
            }
        }
    }

    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<nlohmann::json> read_json(std::string_view text) {
    return Reader(text).document();
}

}  // namespace lanewatch
