#include "config/region.hpp"

#include <array>
#include <utility>

#include <utf8proc.h>

namespace lanewatch {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kRegions{{
    {"NA1", "NA1"},   {"NA", "NA1"},   {"EUW1", "EUW1"}, {"EUW", "EUW1"}, {"EUN1", "EUN1"},
    {"EUNE", "EUN1"}, {"KR", "KR"},    {"BR1", "BR1"},   {"BR", "BR1"},   {"JP1", "JP1"},
    {"JP", "JP1"},    {"LA1", "LA1"},  {"LAN", "LA1"},   {"LA2", "LA2"},  {"LAS", "LA2"},
    {"OC1", "OC1"},   {"OCE", "OC1"},  {"TR1", "TR1"},   {"TR", "TR1"},   {"RU", "RU"},
    {"SG2", "SG2"},   {"SG", "SG2"},   {"TW2", "TW2"},   {"TW", "TW2"},   {"VN2", "VN2"},
    {"VN", "VN2"},
}};

// Code point by code point; invalid UTF-8 is kept byte for byte (it can match nothing).
std::string to_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t offset = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (offset < size) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(bytes + offset, size - offset, &cp);
        if (n <= 0) {
            out.push_back(text[static_cast<std::size_t>(offset)]);
            ++offset;
            continue;
        }
        utf8proc_uint8_t encoded[4];
        const utf8proc_ssize_t len = utf8proc_encode_char(utf8proc_toupper(cp), encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(len));
        offset += n;
    }
    return out;
}

}  // namespace

Result<std::string> normalize_region(std::string_view text) {
    const std::string upper = to_upper(text);
    for (const auto& [accepted, canonical] : kRegions) {
        if (upper == accepted) return std::string(canonical);
    }
    return fail("Unknown region: " + std::string(text));
}

}  // namespace lanewatch
