/*
 * Parses semantic version text into a SemVer and orders two of them, so that a newer release can
 * be told from an older one. parse_semver cuts the text from the right, build metadata first and
 * then the pre-release, and reads three numbers from what is left; compare works on the parsed
 * fields alone. is_newer joins the two and passes on the first parse failure. A tag needs
 * version_of_tag first, since parse_semver takes no leading "v".
 */
#include "update/version.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace lanewatch::update {
namespace {

// Compares with the ASCII digits directly, because std::isdigit is undefined for a negative char.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

bool parse_number(std::string_view s, std::uint64_t& out) {
    if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return false;
    // Overflow comes back through ec: 18446744073709551615 still fits, one more is refused.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

// Splits on '.', requiring every piece to be a non-empty identifier.
bool split_identifiers(std::string_view s, std::vector<std::string>& out) {
    while (true) {
        const auto dot = s.find('.');
        std::string_view piece = s.substr(0, dot);
        if (piece.empty() || !std::all_of(piece.begin(), piece.end(), is_ident_char)) return false;
        out.emplace_back(piece);
        if (dot == std::string_view::npos) return true;
        // A trailing dot, as in "rc.", leaves an empty piece that the next pass rejects.
        s.remove_prefix(dot + 1);
    }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
    const bool an = all_digits(a);
    const bool bn = all_digits(b);
    if (an && bn) {
        // Leading zeros are rejected for numeric identifiers, so length orders first.
        if (auto c = a.size() <=> b.size(); c != 0) return c;
        // At equal length, text order is numeric order, so nothing is converted and no 64-bit
        // limit applies: "10" sorts below "12" here, while "9" against "10" was settled by length.
        return a.compare(b) <=> 0;
    }
    if (an != bn) return an ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    auto invalid = [&] { return fail(fmt::format("invalid version \"{}\"", text)); };
    SemVer v;
    std::string_view rest = text;
    // Build metadata must go first because it may hold a "-": in "1.4.0+git-5" the search for a
    // dash would otherwise cut inside it.
    if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
        std::vector<std::string> build;
        if (!split_identifiers(rest.substr(plus + 1), build)) return invalid();
        v.build = std::string(rest.substr(plus + 1));
        rest = rest.substr(0, plus);
    }
    if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
        if (!split_identifiers(rest.substr(dash + 1), v.pre_release)) return invalid();
        // Build identifiers skip this test, so "+007" parses while "-007" does not.
        for (const auto& id : v.pre_release) {
            if (all_digits(id) && id.size() > 1 && id.front() == '0') return invalid();
        }
        rest = rest.substr(0, dash);
    }
    std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        const auto dot = rest.find('.');
        if ((i < 2) == (dot == std::string_view::npos)) return invalid();
        if (!parse_number(rest.substr(0, dot), *parts[i])) return invalid();
        rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
    }
    return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.pre_release.empty() || b.pre_release.empty()) {
        return b.pre_release.size() == a.pre_release.size() ? std::strong_ordering::equal
               : a.pre_release.empty()                       ? std::strong_ordering::greater
                                                             : std::strong_ordering::less;
    }
    // "rc" against "rc.1" ties on the one shared identifier, then 1 <=> 2 puts "rc" lower.
    const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (auto c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) return c;
    }
    return a.pre_release.size() <=> b.pre_release.size();
}

std::string_view version_of_tag(std::string_view tag) {
    while (tag.starts_with('v')) tag.remove_prefix(1);
    return tag;
}

Result<bool> is_newer(std::string_view candidate, std::string_view current) {
    auto a = parse_semver(candidate);
    if (!a) return std::unexpected(a.error());
    auto b = parse_semver(current);
    if (!b) return std::unexpected(b.error());
    return compare(*a, *b) > 0;
}

}  // namespace lanewatch::update
