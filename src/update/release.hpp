#pragma once
// Release records as the release server lists them, read strictly, and the rules that pick
// this platform's file out of a release.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace lanewatch::update {

struct Asset {
    std::string name;
    std::string browser_download_url;
    // "sha256:<64 hex>" from the asset's `digest` field when the server gives one, as the
    // 64 lower-case hex digits (the algorithm's name and the digits in either case).
    std::optional<std::string> sha256;
    // A `digest` that is present (not null) but not such a value, as the server gave it: the
    // file cannot be verified, so it is not installed.
    std::optional<std::string> bad_digest;
};

struct Release {
    std::string tag_name;
    std::string version;  // the tag with every leading "v" removed
    std::string created_at;
    std::string name;  // `name`, or the tag when absent, null or empty
    std::string body;
    bool draft = false;       // `draft`, absent or null: false
    bool prerelease = false;  // `prerelease`, absent or null: false
    std::vector<Asset> assets;
};

// A list-releases answer: a JSON array of release objects, newest first. Required keys must
// be present with the right type; optional keys may be absent or null. The failure says
// where: "release list: [1].assets[0]: \"name\" is not a text". Read as a stream of
// events keeping only the keys above, so a list costs little more than its own text.
Result<std::vector<Release>> parse_release_list(std::string_view body);

// The releases an update may offer: never a draft, and a pre-release only to a program
// that is itself a pre-release (`current_version` has a pre-release part). In list order.
bool offered_to(const Release& release, std::string_view current_version);

// What a platform's executable is called in a release.
struct PlatformTarget {
    std::string target;    // the text an asset name should contain: "windows-x86_64"
    std::string os_word;   // fallback: a name containing both words
    std::string arch_word;
    std::string bin_name;  // the executable, also its name at an archive's root
};

// The first asset whose name contains `target`; else the first containing both words.
// Checksum and signature files ("….sha256", "….minisig") are never chosen: they name the file they check.
const Asset* choose_asset(const Release& release, const PlatformTarget& platform);

enum class AssetKind : std::uint8_t { Zip, TarGz, Plain };

// By the name's ending, ignoring ASCII case: ".zip", ".tar.gz" or ".tgz"; anything else is
// the executable itself.
AssetKind asset_kind(std::string_view name);

// The release's checksum and signature files for `asset`: the assets named exactly like it
// plus ".sha256" and ".minisig".
const Asset* checksum_asset(const Release& release, const Asset& asset);
const Asset* signature_asset(const Release& release, const Asset& asset);

// Which release of a list (newest first) an update offers. Both entry points skip drafts and,
// for a program that is not a pre-release, pre-releases; they differ on purpose in what
// happens when that release cannot be installed here:
enum class ReleasePick : std::uint8_t {
    // --update: the newest such release, whatever it carries; when it has no file for this
    // platform (or no signature where one is required) the run says so, as the file may still
    // be building, rather than quietly offering an older release.
    Newest,
    // The start-up check: the newest such release that has a file for this platform (and its
    // signature where one is required), so the notice never names a release that --update
    // would refuse for want of a file.
    NewestInstallable,
};

struct PickedRelease {
    const Release* release = nullptr;
    const Asset* asset = nullptr;      // this platform's file, if any
    const Asset* signature = nullptr;  // its ".minisig", if any
};

struct PickRules {
    std::string_view current_version;
    const PlatformTarget& platform;
    bool signature_required = false;
};

// Nothing when no release of `releases` qualifies (a later page may hold one).
std::optional<PickedRelease> pick_release(const std::vector<Release>& releases, const PickRules& rules, ReleasePick pick);

// The expected SHA-256 of `file_name` from a checksum file: lines of "<64 hex>" alone or
// followed by white space and a file name (an optional "*" before it). A line naming
// another file is skipped; nothing usable is a failure.
Result<std::string> parse_sha256_file(std::string_view text, std::string_view file_name);

}  // namespace lanewatch::update
