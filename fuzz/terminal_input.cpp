// Bytes from the terminal: the decoder must make progress on anything and must not depend on
// how the bytes were split across reads.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "check.hpp"
#include "tui/input.hpp"

namespace {

using lanewatch::tui::DecodedInput;
using lanewatch::tui::KeyEvent;

bool same(const DecodedInput& a, const DecodedInput& b) {
    if (a.consumed != b.consumed || a.event.index() != b.event.index()) return false;
    const auto* ka = std::get_if<KeyEvent>(&a.event);
    const auto* kb = std::get_if<KeyEvent>(&b.event);
    if (ka == nullptr || kb == nullptr) return ka == kb;
    return ka->code == kb->code && ka->ch == kb->ch && ka->kind == kb->kind && ka->ctrl == kb->ctrl &&
           ka->alt == kb->alt;
}

void check_event(const DecodedInput& d, std::size_t available) {
    FUZZ_CHECK(d.consumed >= 1 && d.consumed <= available);
    if (const auto* k = std::get_if<KeyEvent>(&d.event); k && k->code == KeyEvent::Code::Char) {
        FUZZ_CHECK(k->ch <= 0x10FFFF && !(k->ch >= 0xD800 && k->ch <= 0xDFFF));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using lanewatch::tui::decode_input;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const auto waiting = decode_input(rest, false);
        const auto settled = decode_input(rest, true);
        FUZZ_CHECK(settled.has_value());
        check_event(*settled, rest.size());
        // Giving up on the rest of a sequence only changes an answer that was still open.
        if (waiting) FUZZ_CHECK(same(*waiting, *settled));

        // A shorter read that already decodes decodes the same as the longer one.
        const std::size_t longest = std::min<std::size_t>(rest.size(), 16);
        for (std::size_t n = 1; n < longest; ++n) {
            if (const auto early = decode_input(rest.substr(0, n), false)) {
                check_event(*early, n);
                FUZZ_CHECK(waiting && same(*early, *waiting));
            }
        }
        rest.remove_prefix(settled->consumed);
    }
    return 0;
}
