#pragma once
// Release versions: semantic versions (major.minor.patch, optional pre-release and build
// metadata) read from release tags, compared with pre-release precedence.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace lanewatch::update {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
    std::string build;                     // metadata after "+"; ignored when comparing
};

// "1.4.0", "1.4.0-rc.1", "1.4.0+git.5". Numbers without leading zeros, identifiers of
// [0-9A-Za-z-]. The failure names the text: "invalid version \"1.4\"".
Result<SemVer> parse_semver(std::string_view text);

// Precedence: numbers, then a release above its pre-releases, then the pre-release
// identifiers left to right (numeric ones numerically and below alphanumeric ones, fewer
// identifiers first when all equal). Build metadata never counts.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

// A release's version text: its tag with every leading "v" removed ("vv1.4.0" -> "1.4.0").
std::string_view version_of_tag(std::string_view tag);

// True when `candidate` is strictly newer than `current`; fails when either is not a
// semantic version.
Result<bool> is_newer(std::string_view candidate, std::string_view current);

}  // namespace lanewatch::update
