/*
 * Maps the region a user gives to its platform code through one table, which also supplies the
 * list of valid choices.
 */
#include "config/region.hpp"

#include <array>
#include <utility>

#include "support/text.hpp"

namespace lanewatch {
namespace {

// The accepted spelling comes first and must be upper case, as the lookup compares upper-cased
// text. Each code's own row must stand before its short names, because region_choices starts an
// entry where both halves match and adds the others to it with " or ".
constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kRegions{{
    {"NA1", "NA1"},   {"NA", "NA1"},   {"EUW1", "EUW1"}, {"EUW", "EUW1"}, {"EUN1", "EUN1"},
    {"EUNE", "EUN1"}, {"KR", "KR"},    {"BR1", "BR1"},   {"BR", "BR1"},   {"JP1", "JP1"},
    {"JP", "JP1"},    {"LA1", "LA1"},  {"LAN", "LA1"},   {"LA2", "LA2"},  {"LAS", "LA2"},
    {"OC1", "OC1"},   {"OCE", "OC1"},  {"TR1", "TR1"},   {"TR", "TR1"},   {"RU", "RU"},
    {"SG2", "SG2"},   {"SG", "SG2"},   {"TW2", "TW2"},   {"TW", "TW2"},   {"VN2", "VN2"},
    {"VN", "VN2"},
}};
}  // namespace

Result<std::string> normalize_region(std::string_view text) {
    const std::string upper = upper_case(text);
    for (const auto& [accepted, canonical] : kRegions) {
        if (upper == accepted) return std::string(canonical);
    }
    return fail("Unknown region: " + std::string(text));
}

std::string region_choices() {
    std::string out;
    for (const auto& [accepted, canonical] : kRegions) {
        if (accepted == canonical) {
            out += (out.empty() ? "" : ", ") + std::string(canonical);
        } else {
            out += " or " + std::string(accepted);
        }
    }
    return out + " (in any case)";
}

}  // namespace lanewatch
