// The release server's answers: the release list, its Link header and a checksum file must
// hold up against any bytes, and what they yield must keep the release rules.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "update/link_header.hpp"
#include "update/release.hpp"
#include "update/version.hpp"

// Feeds the same bytes to three separate parsers: release list, Link header and checksum file. A
// parsed list must be JSON the library also accepts, and its releases then go through version
// parsing and asset choice; a rejected one needs only the expected error prefix. The other two
// parsers run whatever the list gave.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lanewatch::update;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto list = parse_release_list(bytes);
    if (list) {
        FUZZ_CHECK(nlohmann::json::accept(bytes.begin(), bytes.end()));
        const PlatformTarget windows{"windows-x86_64", "windows", "x86_64", "lanewatch.exe"};
        for (const Release& release : *list) {
            FUZZ_CHECK(release.version == version_of_tag(release.tag_name));
            FUZZ_CHECK(!release.version.starts_with('v'));
            // A name may be empty only when the tag is empty too.
            FUZZ_CHECK(!release.name.empty() || release.tag_name.empty());
            if (const Asset* asset = choose_asset(release, windows)) {
                // The chosen pointer must lie inside this release's own asset vector, not at a
                // copy, so it is valid only as long as that vector.
                FUZZ_CHECK(asset >= release.assets.data() && asset < release.assets.data() + release.assets.size());
                FUZZ_CHECK(asset->name.find("x86_64") != std::string::npos);
                FUZZ_CHECK(!asset->name.ends_with(".sha256"));
            }
            for (const Asset& asset : release.assets) {
                if (asset.sha256) FUZZ_CHECK(asset.sha256->size() == 64);
            }
            (void)parse_semver(release.version);
        }
    } else {
        FUZZ_CHECK(list.error().message().starts_with("release list: "));
    }

    // A next page is always an absolute http(s) address, and never plain http after https.
    auto lower_prefix = [](std::string_view text, std::size_t n) {
        std::string out(text.substr(0, n));
        for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    };
    // The downgrade check below applies only to the https request; the http one may lead to either
    // scheme.
    for (std::string_view request : {"https://git.example/api/v1/repos/quillon/lanewatch/releases", "http://h/r"}) {
        if (const auto next = next_page_url(bytes, request)) {
            const bool https = lower_prefix(*next, 8) == "https://";
            FUZZ_CHECK(https || lower_prefix(*next, 7) == "http://");
            if (request.starts_with("https://")) FUZZ_CHECK(https);
        }
    }

    if (const auto hex = parse_sha256_file(bytes, "lanewatch-windows-x86_64.zip")) {
        FUZZ_CHECK(hex->size() == 64);
        for (char c : *hex) FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    }
    return 0;
}
