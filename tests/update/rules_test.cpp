// The release rules as pure functions: versions, release records, asset choice, checksum
// files, pagination links, archive entry names, executable headers and the messages.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/self_exe.hpp"
#include "update/archive.hpp"
#include "update/exe_check.hpp"
#include "update/failure.hpp"
#include "update/link_header.hpp"
#include "update/progress.hpp"
#include "update/release.hpp"
#include "update/release_server.hpp"
#include "update/version.hpp"

namespace lanewatch::update {
namespace {

// The raw tag goes through version_of_tag first and parse_semver judges what is left, as in
// production, so a row pins both steps together. "vv1.4.0" must come out as "1.4.0", while
// "V1.4.0" is refused: only the small letter is a prefix.
TEST(Version, ParsesTagsAndRejectsWhatIsNotASemanticVersion) {
    struct Case {
        const char* tag;
        const char* version;  // nullptr: invalid
    };
    // The refused rows each break one rule: two or four numbers, a leading zero in a number
    // ("01.4.0") or in a numeric pre-release part ("-01"), an empty part ("rc..1", a bare "-" or
    // "+"), a character outside letters, digits and hyphen ("rc_1"), or a major number of twenty
    // nines, which does not fit in 64 bits.
    const Case cases[] = {
        {"v1.3.3", "1.3.3"}, {"1.3.3", "1.3.3"}, {"vv1.4.0", "1.4.0"}, {"v1.4.0-rc.1", "1.4.0-rc.1"},
        {"1.4.0+build.7", "1.4.0+build.7"}, {"v", nullptr}, {"", nullptr}, {"V1.4.0", nullptr},
        {"1.4", nullptr}, {"1.4.0.1", nullptr}, {"01.4.0", nullptr}, {"1.4.0-", nullptr},
        {"1.4.0-rc..1", nullptr}, {"1.4.0-01", nullptr}, {"1.4.0-rc_1", nullptr}, {"1.4.0+", nullptr},
        {" 1.4.0", nullptr}, {"1.4.x", nullptr}, {"99999999999999999999.0.0", nullptr}, {"latest", nullptr},
    };
    for (const auto& c : cases) {
        const std::string_view version = version_of_tag(c.tag);
        auto parsed = parse_semver(version);
        if (c.version == nullptr) {
            EXPECT_FALSE(parsed) << c.tag;
            // EXPECT_FALSE does not end the test, so this check keeps error() from being asked of
            // a result that holds a version. The message quotes the text after the prefix was
            // dropped, not the tag.
            if (!parsed) {
                EXPECT_EQ(parsed.error().message(), "invalid version \"" + std::string(version) + "\"");
            }
        } else {
            EXPECT_EQ(version, c.version);
            EXPECT_TRUE(parsed) << c.tag;
        }
    }
}

// Only neighbours are compared, 13 pairs for 14 versions, each in both directions. The list holds
// the cases a plain text comparison gets wrong: beta.2 before beta.11, 1.3.3 before 1.10.0, a
// number before a word (alpha.1, alpha.beta), and a pre-release before its own release.
TEST(Version, OrdersWithPreReleasePrecedence) {
    // Each is strictly newer than the one before.
    const char* ascending[] = {"0.9.9",       "1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta",
                               "1.0.0-beta",  "1.0.0-beta.2",     "1.0.0-beta.11", "1.0.0-rc.1",
                               "1.0.0",       "1.0.1",            "1.2.0",         "1.3.3",
                               "1.10.0",      "2.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_EQ(is_newer(ascending[i + 1], ascending[i]), true) << ascending[i + 1] << " > " << ascending[i];
        EXPECT_EQ(is_newer(ascending[i], ascending[i + 1]), false) << ascending[i] << " < " << ascending[i + 1];
    }
    EXPECT_EQ(is_newer("1.3.3", "1.3.3"), false);
    EXPECT_EQ(is_newer("1.3.3+other", "1.3.3"), false);  // build metadata does not count
    EXPECT_EQ(is_newer("1.4.0-rc.1", "1.3.3"), true);
    // "1.4" has two numbers and is no version, so it does not count as newer even though 1.4 looks
    // larger than 1.3.3.
    EXPECT_FALSE(is_newer("1.4", "1.3.3"));
}

// One release object without the list around it; the test adds the brackets. It combines a null
// name, no body, an unknown key and a digest whose first 16 digits are capitals, so one record
// shows how each of these is read.
constexpr const char* kRelease = R"({"tag_name":"v1.4.0","created_at":"2026-01-01T00:00:00Z","name":null,
  "assets":[{"name":"a.zip","browser_download_url":"https://h/a.zip","size":3,
             "digest":"sha256:ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789"}],"extra":1})";

TEST(ReleaseList, ReadsTheKeysItNeeds) {
    auto list = parse_release_list(std::string("[") + kRelease + "]");
    // The checks below dereference the list, so a failed parse has to end the test here and show
    // its message.
    ASSERT_TRUE(list) << list.error().message();
    ASSERT_EQ(list->size(), 1u);
    const Release& r = list->front();
    EXPECT_EQ(r.version, "1.4.0");
    EXPECT_EQ(r.name, "v1.4.0");  // null name: the tag
    EXPECT_EQ(r.body, "");
    ASSERT_EQ(r.assets.size(), 1u);
    EXPECT_EQ(r.assets[0].browser_download_url, "https://h/a.zip");
    // The stored digest has no "sha256:" in front and is in small letters whatever the server
    // sent, so it can be compared directly with a computed hash.
    EXPECT_EQ(r.assets[0].sha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    // An empty list is a valid answer with no releases in it, not an error.
    EXPECT_TRUE(parse_release_list("[]"));
}

// A digest is used only when it is exactly "sha256:" and 64 hex digits (either case of the
// name and the digits); any other digest that is there is kept as bad, never ignored.
TEST(ReleaseList, DigestIsASha256OrBad) {
    const std::string hex = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
    std::string upper = hex;
    // The cast to unsigned char comes first because toupper is undefined for a negative char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The two flags are separate because there are three outcomes: a usable digest, a bad one, and
    // none at all. Null and a missing key give false for both, so such a release is treated as one
    // that makes no claim.
    struct Case {
        std::string digest_json;  // the value as it stands in the list; empty: no digest key
        bool good;
        bool bad;
    };
    // The bad rows stay close to the good form: a space in any of three places, one digit too many
    // or too few, another algorithm, the name alone, an empty text, and values that are not text.
    // Being lenient with one of them would turn a broken digest into no digest or a wrong one.
    const Case cases[] = {
        {"\"sha256:" + hex + "\"", true, false},
        {"\"SHA256:" + upper + "\"", true, false},
        {"\"Sha256:" + upper.substr(0, 32) + hex.substr(32) + "\"", true, false},
        {"\"sha256: " + hex + "\"", false, true},
        {"\"sha256:" + hex + " \"", false, true},
        {"\" sha256:" + hex + "\"", false, true},
        {"\"sha256:" + hex + "x\"", false, true},
        {"\"sha256:" + hex.substr(1) + "\"", false, true},
        {"\"sha512:" + hex + hex + "\"", false, true},
        {"\"sha256\"", false, true},
        {"\"\"", false, true},
        {"5", false, true},
        {"{\"sha256\":\"" + hex + "\"}", false, true},
        {"null", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // The comma belongs to the optional part, so an empty case leaves the asset object without
        // the key and still valid JSON.
        const std::string digest = c.digest_json.empty() ? "" : ",\"digest\":" + c.digest_json;
        const std::string body = R"([{"tag_name":"v1.4.0","created_at":"x","assets":[{"name":"a","browser_download_url":"u")" +
                                 digest + "}]}]";
        auto list = parse_release_list(body);
        // A bad digest must not fail the list as a whole. It is kept with its asset, so the update
        // can refuse that asset with a message of its own.
        ASSERT_TRUE(list) << body << ": " << list.error().message();
        const Asset& a = list->front().assets.front();
        EXPECT_EQ(a.sha256.has_value(), c.good) << c.digest_json;
        if (c.good) {
            // The comparison is with the small-letter form, also for the rows that sent capitals.
            EXPECT_EQ(a.sha256, hex) << c.digest_json;
        }
        EXPECT_EQ(a.bad_digest.has_value(), c.bad) << c.digest_json;
    }
}

// Drafts are never offered, pre-releases only to a pre-release.
TEST(ReleaseList, DraftsAndPreReleases) {
    // The third release has a null "draft" and no "prerelease"; both read as false. Its flags are
    // checked below along with those that are set.
    auto list = parse_release_list(R"([
        {"tag_name":"v1.6.0","created_at":"x","draft":true,"prerelease":false,"assets":[]},
        {"tag_name":"v1.5.0-rc.1","created_at":"x","draft":false,"prerelease":true,"assets":[]},
        {"tag_name":"v1.4.0","created_at":"x","draft":null,"assets":[]}])");
    ASSERT_TRUE(list) << list.error().message();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_TRUE((*list)[0].draft);
    EXPECT_TRUE((*list)[1].prerelease);
    EXPECT_FALSE((*list)[2].draft || (*list)[2].prerelease);
    // The three flags are the expected answers for list entries 0, 1 and 2, in that order, when
    // the running version is `current`.
    struct Case {
        const char* current;
        bool draft, pre, release;
    };
    // A running version that cannot be parsed is treated like a normal release: it gets v1.4.0 but
    // not the pre-release.
    for (const Case c : {Case{"1.3.3", false, false, true}, Case{"1.4.0-beta.2", false, true, true},
                         Case{"not a version", false, false, true}}) {
        EXPECT_EQ(offered_to((*list)[0], c.current), c.draft) << c.current;
        EXPECT_EQ(offered_to((*list)[1], c.current), c.pre) << c.current;
        EXPECT_EQ(offered_to((*list)[2], c.current), c.release) << c.current;
    }
    // Null counts as false, but a text does not: "no" fails the list instead of being read as
    // either answer. Otherwise a draft could be offered because its flag was misread.
    auto wrong = parse_release_list(R"([{"tag_name":"v1","created_at":"x","draft":"no","assets":[]}])");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message(), "release list: [0]: \"draft\" is not true or false");
}

// Keys nobody reads are skipped whatever they hold; only what is kept costs memory.
TEST(ReleaseList, SkipsWhatItDoesNotUse) {
    // The skipped objects hold keys with the very names the reader looks for, and with wrong
    // types: "tag_name":7 and "assets" inside the author, "name":[] and "digest":{} inside the
    // uploader. A reader that matched names without regard to depth would take these values or
    // fail on them.
    auto list = parse_release_list(R"([{"author":{"login":"q","assets":[1,{"name":5}],"tag_name":7},
        "tag_name":"v1.4.0","created_at":"x","assets":[{"name":"a","browser_download_url":"u",
        "uploader":{"name":[],"digest":{}}}],"body":null}])");
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(list->front().tag_name, "v1.4.0");
    ASSERT_EQ(list->front().assets.size(), 1u);
    // The uploader's digest object is one level too deep to be the asset's, so the asset has no
    // digest and not a bad one.
    EXPECT_FALSE(list->front().assets.front().bad_digest);
    // The whole text has to be JSON: words after the closing bracket fail it, and so does a list
    // that stops after a comma, although the first release was complete in both.
    EXPECT_FALSE(parse_release_list(R"([{"tag_name":"v1","created_at":"x","assets":[]}] trailing)"));
    EXPECT_FALSE(parse_release_list(R"([{"tag_name":"v1","created_at":"x","assets":[]},)"));
}

TEST(ReleaseList, FailsOnMissingKeysAndWrongTypesSayingWhere) {
    // Each message leads to the place by index, as in [0].assets[0]. "[1" is reported as broken
    // JSON and not as a wrong element, so a syntax error wins over a type error. An asset's null
    // name is an error, while a release's null name falls back to the tag.
    const std::pair<const char*, const char*> cases[] = {
        {"{}", "release list: not a JSON array"},
        {"[1", "release list: not valid JSON"},
        {"[1]", "release list: [0]: not an object"},
        {R"([{"created_at":"x","assets":[]}])", "release list: [0]: missing \"tag_name\""},
        {R"([{"tag_name":1,"created_at":"x","assets":[]}])", "release list: [0]: \"tag_name\" is not a text"},
        {R"([{"tag_name":"v1","assets":[]}])", "release list: [0]: missing \"created_at\""},
        {R"([{"tag_name":"v1","created_at":"x"}])", "release list: [0]: missing \"assets\""},
        {R"([{"tag_name":"v1","created_at":"x","assets":{}}])", "release list: [0]: \"assets\" is not an array"},
        {R"([{"tag_name":"v1","created_at":"x","assets":[],"name":5}])", "release list: [0]: \"name\" is not a text"},
        {R"([{"tag_name":"v1","created_at":"x","assets":[],"body":[]}])", "release list: [0]: \"body\" is not a text"},
        {R"([{"tag_name":"v1","created_at":"x","assets":[{"name":"a"}]}])",
         "release list: [0].assets[0]: missing \"browser_download_url\""},
        {R"([{"tag_name":"v1","created_at":"x","assets":[{"name":null,"browser_download_url":"u"}]}])",
         "release list: [0].assets[0]: \"name\" is not a text"},
    };
    for (const auto& [body, message] : cases) {
        auto list = parse_release_list(body);
        ASSERT_FALSE(list) << body;
        EXPECT_EQ(list.error().message(), message);
    }
}

// Builds a release that holds nothing but assets. Each URL is made from the asset's name, and the
// two empty optionals mean no digest and no bad digest, so the choice can depend on names only.
Release with_assets(std::vector<std::string> names) {
    Release r;
    for (auto& n : names) r.assets.push_back({n, "https://h/" + n, std::nullopt, std::nullopt});
    return r;
}

TEST(AssetChoice, TargetFirstThenBothWordsNeverAChecksum) {
    // The four texts are the full target, the system word, the processor word and the name of the
    // program inside an archive.
    const PlatformTarget windows{"windows-x86_64", "windows", "x86_64", "lanewatch.exe"};
    const PlatformTarget linux{"linux-x86_64", "linux", "x86_64", "lanewatch"};
    struct Case {
        std::vector<std::string> assets;
        const PlatformTarget* platform;
        const char* chosen;  // nullptr: none
    };
    // The full target "windows-x86_64" wins even when listed second; without it, a name that holds
    // both words in any order will do, as "x86_64-pc-windows-msvc" does. One word is not enough,
    // so windows-aarch64 gives nothing. The .sha256 and .minisig files contain the full target and
    // stand first in their rows, so they must be passed over by ending.
    const Case cases[] = {
        {{"lanewatch-1.4.0-windows-x86_64.zip"}, &windows, "lanewatch-1.4.0-windows-x86_64.zip"},
        {{"lanewatch-x86_64-pc-windows-msvc.zip"}, &windows, "lanewatch-x86_64-pc-windows-msvc.zip"},
        {{"lanewatch-x86_64-pc-windows-msvc.zip", "lanewatch-windows-x86_64.tar.gz"}, &windows,
         "lanewatch-windows-x86_64.tar.gz"},
        {{"lanewatch-windows-x86_64.zip.sha256", "lanewatch-windows-x86_64.zip"}, &windows,
         "lanewatch-windows-x86_64.zip"},
        {{"lanewatch-windows-x86_64.zip.minisig", "lanewatch-windows-x86_64.zip"}, &windows,
         "lanewatch-windows-x86_64.zip"},
        {{"lanewatch-macos-aarch64.tar.gz", "lanewatch-linux-x86_64.tar.gz"}, &windows, nullptr},
        {{"lanewatch-windows-aarch64.zip"}, &windows, nullptr},
        {{"lanewatch-windows-x86_64.zip", "lanewatch-linux-x86_64.tar.gz"}, &linux, "lanewatch-linux-x86_64.tar.gz"},
        {{"lanewatch-windows-x86_64.zip"}, &linux, nullptr},
        {{}, &linux, nullptr},
    };
    for (const auto& c : cases) {
        const Release r = with_assets(c.assets);
        const Asset* a = choose_asset(r, *c.platform);
        if (c.chosen == nullptr) {
            // The row without assets has no first name to show, so the failure text is empty
            // there.
            EXPECT_EQ(a, nullptr) << (c.assets.empty() ? "" : c.assets.front());
        } else {
            // The next line reads through the pointer, so a null has to stop the test.
            ASSERT_NE(a, nullptr) << c.chosen;
            EXPECT_EQ(a->name, c.chosen);
        }
    }
    const Release r = with_assets({"x-linux-x86_64.zip", "x-linux-x86_64.zip.sha256"});
    // The addresses are compared, not the names: the result points into the release itself and is
    // valid only as long as that release is. The match is the asset's whole name plus ".sha256",
    // so a checksum file has no checksum file of its own.
    EXPECT_EQ(checksum_asset(r, r.assets[0]), &r.assets[1]);
    EXPECT_EQ(checksum_asset(r, r.assets[1]), nullptr);
}

// The two entry points read the same list and part where the newest release cannot be
// installed here: --update names that release, the start-up check looks further.
TEST(ReleasePick, UpdateTakesTheNewestTheCheckTheNewestInstallable) {
    // The list below goes from newest to oldest, and each release lacks something the next one
    // has: 1.7.0 is a draft, 1.6.0 is for another system, 1.5.0 has no signature, and 1.4.0 has
    // everything.
    const PlatformTarget linux{"linux-x86_64", "linux", "x86_64", "lanewatch"};
    auto list = parse_release_list(R"([
        {"tag_name":"v1.7.0","created_at":"x","draft":true,"assets":[{"name":"l-linux-x86_64.zip","browser_download_url":"u"}]},
        {"tag_name":"v1.6.0","created_at":"x","assets":[{"name":"l-macos-aarch64.zip","browser_download_url":"u"}]},
        {"tag_name":"v1.5.0","created_at":"x","assets":[{"name":"l-linux-x86_64.zip","browser_download_url":"u"}]},
        {"tag_name":"v1.4.0","created_at":"x","assets":[{"name":"l-linux-x86_64.zip","browser_download_url":"u"},
                                                      {"name":"l-linux-x86_64.zip.minisig","browser_download_url":"u"}]}])");
    ASSERT_TRUE(list) << list.error().message();
    struct Case {
        ReleasePick pick;
        bool signature_required;
        const char* version;
        bool has_asset;
    };
    // Newest stops at 1.6.0 whether or not a signature is required. NewestInstallable goes on to
    // 1.5.0, and with a signature required to 1.4.0.
    for (const Case c : {Case{ReleasePick::Newest, false, "1.6.0", false}, Case{ReleasePick::Newest, true, "1.6.0", false},
                         Case{ReleasePick::NewestInstallable, false, "1.5.0", true},
                         Case{ReleasePick::NewestInstallable, true, "1.4.0", true}}) {
        auto picked = pick_release(*list, {"1.3.3", linux, c.signature_required}, c.pick);
        ASSERT_TRUE(picked) << c.version;
        EXPECT_EQ(picked->release->version, c.version);
        // A pick without an asset is still a pick: the release comes back with a null asset, so
        // the caller can say which release has nothing for this platform.
        EXPECT_EQ(picked->asset != nullptr, c.has_asset) << c.version;
        // The signature is reported wherever the release has one; of the four cases only the pick
        // of 1.4.0 does.
        EXPECT_EQ(picked->signature != nullptr, std::string(c.version) == "1.4.0") << c.version;
    }
    // With only the draft in the list there is no release to name, so even Newest returns nothing.
    const std::vector<Release> drafts_only(list->begin(), list->begin() + 1);
    EXPECT_FALSE(pick_release(drafts_only, {"1.3.3", linux, false}, ReleasePick::Newest));
}

// The ending decides, and capitals do not matter for .zip. A .gz without .tar is not unpacked, and
// "zip" without a dot is just a name; both count as the program itself.
TEST(AssetChoice, KindByEnding) {
    EXPECT_EQ(asset_kind("a.zip"), AssetKind::Zip);
    EXPECT_EQ(asset_kind("a.ZIP"), AssetKind::Zip);
    EXPECT_EQ(asset_kind("a.tar.gz"), AssetKind::TarGz);
    EXPECT_EQ(asset_kind("a.tgz"), AssetKind::TarGz);
    EXPECT_EQ(asset_kind("lanewatch.exe"), AssetKind::Plain);
    EXPECT_EQ(asset_kind("a.gz"), AssetKind::Plain);
    EXPECT_EQ(asset_kind("zip"), AssetKind::Plain);
}

// Covers the forms a checksum file comes in: a bare hash, which is taken for the file asked for,
// and lines of hash and name with two spaces or with a space and an asterisk, ended by LF or CRLF.
TEST(ChecksumFile, FindsTheLineForTheFile) {
    const std::string h1(64, 'a');
    // Capitals with one small letter at the end, so the expected result shows that the hash is put
    // into small letters.
    const std::string h2 = std::string(63, 'B') + "c";
    EXPECT_EQ(parse_sha256_file(h1 + "\n", "f.zip"), h1);
    EXPECT_EQ(parse_sha256_file(h1 + "  f.zip\n", "f.zip"), h1);
    EXPECT_EQ(parse_sha256_file(h1 + " *f.zip\r\n", "f.zip"), h1);
    EXPECT_EQ(parse_sha256_file(h1 + "  other.zip\n" + h2 + "  f.zip\n", "f.zip"), std::string(63, 'b') + "c");
    // A file that names only other downloads gives nothing. Taking its hash anyway would check the
    // download against the wrong file.
    EXPECT_FALSE(parse_sha256_file(h1 + "  other.zip\n", "f.zip"));
    EXPECT_FALSE(parse_sha256_file("abc  f.zip\n", "f.zip"));
    // 64 characters are not enough; they have to be hex digits, and "g" is not one.
    EXPECT_FALSE(parse_sha256_file(std::string(64, 'g'), "f.zip"));
    EXPECT_FALSE(parse_sha256_file("", "f.zip"));
}

TEST(LinkHeader, FindsTheNextPage) {
    // The URL the header came with. A link that begins with a slash is completed from it, and its
    // scheme, host and port are what a next page has to match.
    const std::string req = "https://git.example/api/v1/repos/quillon/lanewatch/releases";
    struct Case {
        std::string header;
        std::optional<std::string> next;
    };
    // Separators inside a quoted title do not split the header, and rel is a list of words
    // compared without regard to case, so "prefetch NEXT" counts and "nextpage" does not. In the
    // row with an @ the real host is what follows it, so the familiar name in front must not
    // count. A capitalised URL matches the origin and is returned exactly as sent.
    const Case cases[] = {
        {"<https://git.example/r?page=2&limit=30>; rel=\"next\",<https://git.example/r?page=5&limit=30>; rel=\"last\"",
         "https://git.example/r?page=2&limit=30"},
        {"<https://git.example/r?page=5>; rel=\"last\", <https://git.example/r?page=2>; rel=\"next\"",
         "https://git.example/r?page=2"},
        {"<https://git.example/r?page=2>; rel=next", "https://git.example/r?page=2"},
        {"<https://git.example/r?page=2>; title=\"a;b,c\"; rel=\"prefetch NEXT\"", "https://git.example/r?page=2"},
        {"</api/v1/repos/quillon/lanewatch/releases?page=3>; rel=\"next\"",
         "https://git.example/api/v1/repos/quillon/lanewatch/releases?page=3"},
        {"<https://git.example/r?page=1>; rel=\"first\",<https://git.example/r?page=1>; rel=\"prev\"", std::nullopt},
        {"<http://git.example/r?page=2>; rel=\"next\"", std::nullopt},  // https down to http
        {"<ftp://git.example/r?page=2>; rel=\"next\"", std::nullopt},
        {"<r?page=2>; rel=\"next\"", std::nullopt},
        {"<//evil.example/r>; rel=\"next\"", std::nullopt},
        // Pages from anywhere but the list's own origin are not followed.
        {"<https://evil.example/r?page=2>; rel=\"next\"", std::nullopt},
        {"<https://git.example:8443/r?page=2>; rel=\"next\"", std::nullopt},
        {"<https://git.example@evil.example/r?page=2>; rel=\"next\"", std::nullopt},
        {"<HTTPS://GIT.EXAMPLE/r?page=2>; rel=\"next\"", "HTTPS://GIT.EXAMPLE/r?page=2"},
        {"<https://git.example/r?page=2>; rel=\"nextpage\"", std::nullopt},
        {"<https://git.example/r?page=2; rel=\"next\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(next_page_url(c.header, req), c.next) << c.header;
    // Plain http is no obstacle in itself: a list that was read over http may continue over http
    // on the same host.
    EXPECT_EQ(next_page_url("<http://h/r?page=2>; rel=\"next\"", "http://h/r"), "http://h/r?page=2");
}

// The path is appended without tidying the base, so a trailing slash gives two slashes in a row. A
// server reached by such a base sees exactly that path.
TEST(ReleaseServer, ListPathKeepsTheBaseVerbatim) {
    EXPECT_EQ(releases_url("https://git.example"), "https://git.example/api/v1/repos/quillon/lanewatch/releases");
    EXPECT_EQ(releases_url("https://git.example/"), "https://git.example//api/v1/repos/quillon/lanewatch/releases");
}

TEST(ArchiveEntries, RefusesNamesThatLeaveTheArchive) {
    // A null problem means the name is accepted. "a..b/c" passes because only a whole step of two
    // dots leads upwards, while "docs/.." is refused although nothing follows it. Drive letters
    // and backslashes are refused on every system, and "..\\lanewatch.exe" is reported for its
    // backslash.
    const std::pair<const char*, const char*> cases[] = {
        {"lanewatch", nullptr},
        {"./lanewatch", nullptr},
        {"docs/README.txt", nullptr},
        {"a..b/c", nullptr},
        {"", "an empty name"},
        {"/etc/passwd", "an absolute path"},
        {"../lanewatch", "a parent-directory step"},
        {"docs/../../x", "a parent-directory step"},
        {"docs/..", "a parent-directory step"},
        {"C:/Windows/x.exe", "a drive letter"},
        {"c:x.exe", "a drive letter"},
        {"..\\lanewatch.exe", "a backslash"},
        {"docs\\x", "a backslash"},
    };
    for (const auto& [path, problem] : cases) {
        auto got = unsafe_entry_path(path);
        if (problem == nullptr) {
            EXPECT_FALSE(got) << path;
        } else {
            EXPECT_EQ(got, problem) << path;
        }
    }
    EXPECT_TRUE(is_root_entry("lanewatch.exe", "lanewatch.exe"));
    // Exactly one "./" in front is allowed for. A second slash, a folder or other capitals make it
    // a different entry, and the program is then not found at the root.
    EXPECT_TRUE(is_root_entry("./lanewatch.exe", "lanewatch.exe"));
    EXPECT_FALSE(is_root_entry("bin/lanewatch.exe", "lanewatch.exe"));
    EXPECT_FALSE(is_root_entry("LANEWATCH.EXE", "lanewatch.exe"));
    EXPECT_FALSE(is_root_entry(".//lanewatch.exe", "lanewatch.exe"));
}

// A PE header: machine, file characteristics, optional header magic.
std::vector<unsigned char> pe_head(std::uint16_t machine, std::uint16_t characteristics = 0x0022,
                                   std::uint16_t magic = 0x20b) {
    // Zeros throughout, so a field that is not set below reads as 0.
    std::vector<unsigned char> h(0x200, 0);
    h[0] = 'M';
    h[1] = 'Z';
    // The four bytes at 0x3c give the position of the PE header in little-endian order. Only the
    // lowest is set, so the header starts at 0x80.
    h[0x3c] = 0x80;
    std::memcpy(&h[0x80], "PE\0\0", 4);
    // Writes the low byte first, as PE files store numbers: 0x8664 becomes 0x64, 0x86.
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        h[at] = static_cast<unsigned char>(v & 0xff);
        h[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    // The positions count from the signature at 0x80: the machine follows its 4 bytes, the
    // characteristics are the last field of the 20-byte file header (4 + 18 = 22), and the
    // optional header begins with its magic right after that (4 + 20 = 24).
    put16(0x84, machine);
    put16(0x80 + 22, characteristics);
    put16(0x80 + 24, magic);
    return h;
}

// An ELF header: class, machine, type, entry point.
std::vector<unsigned char> elf_head(unsigned char cls, std::uint16_t machine, std::uint16_t type = 3,
                                    std::uint64_t entry = 0x1040) {
    // 64 bytes is the full size of a 64-bit ELF header, so there is nothing after it.
    std::vector<unsigned char> h(64, 0);
    // The literal is in two pieces because E is a hex digit: written together, "\x7fE" would be
    // read as one escape.
    std::memcpy(h.data(), "\x7f" "ELF", 4);
    h[4] = cls;
    // Marks the file as little-endian, which the fields below follow.
    h[5] = 1;
    h[16] = static_cast<unsigned char>(type & 0xff);
    h[17] = static_cast<unsigned char>(type >> 8);
    h[18] = static_cast<unsigned char>(machine & 0xff);
    h[19] = static_cast<unsigned char>(machine >> 8);
    // Writes the 64-bit entry point lowest byte first: 0x1040 becomes 0x40, 0x10 and six zeros.
    for (int i = 0; i < 8; ++i) h[24 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(entry >> (8 * i));
    return h;
}

// Each rejected file differs from an accepted one in a single respect where possible: the machine,
// the format asked for, or the length. A correct program for the other system is refused as firmly
// as a web page.
TEST(ExecutableCheck, AcceptsOnlyThisSystemsX8664Format) {
    using platform::ExeFormat;
    EXPECT_TRUE(looks_like_executable(pe_head(0x8664), ExeFormat::Pe));
    EXPECT_FALSE(looks_like_executable(pe_head(0x014c), ExeFormat::Pe));  // 32-bit x86
    EXPECT_FALSE(looks_like_executable(pe_head(0x8664), ExeFormat::Elf));
    auto truncated = pe_head(0x8664);
    // The cut leaves two bytes of the four-byte signature at 0x80, so the check has to compare the
    // length before it reads the signature.
    truncated.resize(0x82);
    EXPECT_FALSE(looks_like_executable(truncated, ExeFormat::Pe));
    auto far = pe_head(0x8664);
    // The position now reads 0x7f0000ff, about 2 billion, in a buffer of 512 bytes. It comes from
    // the file, so it has to be checked before it is used.
    far[0x3c] = 0xff;
    far[0x3f] = 0x7f;  // the PE header would lie far beyond what was read
    EXPECT_FALSE(looks_like_executable(far, ExeFormat::Pe));
    EXPECT_TRUE(looks_like_executable(elf_head(2, 62), ExeFormat::Elf));
    EXPECT_FALSE(looks_like_executable(elf_head(1, 3), ExeFormat::Elf));
    EXPECT_FALSE(looks_like_executable(elf_head(2, 183), ExeFormat::Elf));  // aarch64
    EXPECT_FALSE(looks_like_executable(elf_head(2, 62), ExeFormat::Pe));
    // The kind of answer a server may give in place of the file: text, with no magic number at its
    // start.
    const std::string html = "<!DOCTYPE html><html><body>Not Found</body></html>";
    EXPECT_FALSE(looks_like_executable({reinterpret_cast<const unsigned char*>(html.data()), html.size()}, ExeFormat::Elf));
    // An empty file has no first byte to look at and is simply not a program.
    EXPECT_FALSE(looks_like_executable({}, ExeFormat::Pe));
}

// More than the machine: a file of the right machine that is no program is refused.
TEST(ExecutableCheck, WantsAProgramNotJustTheMachine) {
    using platform::ExeFormat;
    struct Case {
        const char* name;
        std::vector<unsigned char> head;
        ExeFormat format;
        bool accepted;
    };
    // Type 3 covers both position-independent programs and shared libraries, so the entry point
    // tells them apart: 0x1040 passes, 0 does not. An entry alone is not enough, as the object
    // file with 0x40 shows. The header cut to 20 bytes still holds type and machine but ends
    // before the entry at byte 24. For PE, 0x0022 contains the executable-image bit 0x0002 and
    // 0x0020 does not.
    const Case cases[] = {
        {"ELF executable", elf_head(2, 62, 2, 0x401000), ExeFormat::Elf, true},
        {"ELF position-independent executable", elf_head(2, 62, 3, 0x1040), ExeFormat::Elf, true},
        {"ELF object file (.o)", elf_head(2, 62, 1, 0), ExeFormat::Elf, false},
        {"ELF object file with an entry", elf_head(2, 62, 1, 0x40), ExeFormat::Elf, false},
        {"ELF shared library without an entry", elf_head(2, 62, 3, 0), ExeFormat::Elf, false},
        {"ELF core dump", elf_head(2, 62, 4, 0), ExeFormat::Elf, false},
        {"ELF header cut short", [] { auto h = elf_head(2, 62); h.resize(20); return h; }(), ExeFormat::Elf, false},
        {"PE executable image", pe_head(0x8664, 0x0022), ExeFormat::Pe, true},
        {"PE object without the executable-image flag", pe_head(0x8664, 0x0020), ExeFormat::Pe, false},
        {"PE32 optional header on x86-64", pe_head(0x8664, 0x0022, 0x10b), ExeFormat::Pe, false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_executable(c.head, c.format), c.accepted) << c.name;
}

TEST(Messages, EachFailureKindReadsAsWritten) {
    // The texts a message can draw on: the server in use, the default address for a manual
    // download, the platform and the path of the program.
    MessageContext ctx{"http://127.0.0.1:3000", "https://releases.lanewatch.app", "windows-x86_64",
                       "C:\\Games\\lanewatch.exe"};
    EXPECT_EQ(failure_message(Error("HTTP status 404 for u").of_kind(FailureKind::Status), ctx),
              "The update server at http://127.0.0.1:3000 returned an error: HTTP status 404 for u\n"
              "That usually means the release index is missing rather than the server being down, so waiting is "
              "unlikely to help.\n"
              "Your installed copy is unaffected — download manually from https://releases.lanewatch.app.");
    EXPECT_EQ(failure_message(Error("Couldn't connect").of_kind(FailureKind::Unreachable), ctx),
              "Could not reach the update server at http://127.0.0.1:3000: Couldn't connect\n"
              "Releases are self-hosted, so this is usually a temporary outage rather than a problem with your "
              "install.\n"
              "Nothing is wrong with the copy you have — try again later, or download manually from "
              "https://releases.lanewatch.app.");
    // The platform comes from the context and the error's own text is not shown; the same holds
    // for the refusals below, whose "x" does not appear.
    EXPECT_EQ(failure_message(Error("No asset found for windows-x86_64").of_kind(FailureKind::NoAsset), ctx),
              "The latest release has no asset for this platform (windows-x86_64).\n"
              "It may still be building — try again in a few minutes.");
    EXPECT_EQ(failure_message(Error("x").of_kind(FailureKind::PermissionDenied), ctx),
              "Cannot replace C:\\Games\\lanewatch.exe: permission denied.\n"
              "Re-run with elevated privileges, or move lanewatch somewhere you own.");
    // The path may be unknown, and the sentence then has to read well without it.
    ctx.exe_path.reset();
    EXPECT_EQ(failure_message(Error("x").of_kind(FailureKind::PermissionDenied), ctx),
              "Cannot replace the current executable: permission denied.\n"
              "Re-run with elevated privileges, or move lanewatch somewhere you own.");
    // The kind Other passes the text through with nothing added, so such an error has to be a
    // complete message already.
    EXPECT_EQ(failure_message(Error("Update cancelled; nothing was changed.").of_kind(FailureKind::Other), ctx),
              "Update cancelled; nothing was changed.");

    // A failure without a kind reads as Other; the system's word for permission becomes the
    // update's kind (which errno values count as denied is the platform's, tested with its faults).
    EXPECT_EQ(failure_message(Error("Update cancelled; nothing was changed."), ctx),
              "Update cancelled; nothing was changed.");
    // io_failure puts the step in front and turns the platform's kind into the update's. That kind
    // is what later selects the advice about elevated privileges.
    const auto denied = io_failure("cannot create f", Error("Permission denied").of_kind(platform::FileFailure::PermissionDenied));
    EXPECT_EQ(failure_kind(denied), FailureKind::PermissionDenied);
    EXPECT_EQ(denied.message(), "cannot create f: permission denied");
    // Without a kind the system's own words are kept, since they are the only hint at the cause.
    const auto full = io_failure("cannot write f", Error("No space left on device"));
    EXPECT_EQ(failure_kind(full), FailureKind::Other);
    EXPECT_EQ(full.message(), "cannot write f: No space left on device");
}

// The bar has 30 cells, so half is 15. With 1100 of 1000 bytes the bar and the percentage stop at
// full while the size shows what really came. Without a total there is nothing to measure against
// and only the amount is left.
TEST(Progress, BarAndSizes) {
    EXPECT_EQ(progress_line(0, 1000), "[------------------------------]   0%  0 B / 1000 B");
    EXPECT_EQ(progress_line(5u << 20, 10u << 20), "[###############---------------]  50%  5.0 MiB / 10.0 MiB");
    EXPECT_EQ(progress_line(2048, std::nullopt), "2 KiB");
    EXPECT_EQ(progress_line(1100, 1000), "[##############################] 100%  1 KiB / 1000 B");
}

TEST(Progress, TerminalRedrawsOneLinePlainOutputWritesQuarters) {
    std::ostringstream term;
    ProgressReport bar(term, true);
    bar.update(1u << 20, std::nullopt);
    bar.finish(2048, std::nullopt);  // shorter than what it overwrites
    // "1.0 MiB" has 7 characters and "2 KiB" has 5, so two spaces cover the rest of the old line.
    // Only finish ends the line.
    EXPECT_EQ(term.str(), "\r1.0 MiB\r2 KiB  \n");

    std::ostringstream plain;
    ProgressReport lines(plain, false);
    // Ten updates of 10 percent each, followed by a finish that repeats the last amount.
    for (std::uint64_t n = 100; n <= 1000; n += 100) lines.update(n, 1000);
    lines.finish(1000, 1000);
    std::string expected;
    // A line is written for the first update and then for the first one to reach each further
    // quarter: 300 for 25 percent, 500 for 50, 800 for 75 and 1000 for the end. The finish at 1000
    // adds no second line.
    for (std::uint64_t n : {100, 300, 500, 800, 1000}) expected += "  " + progress_line(n, 1000) + "\n";
    EXPECT_EQ(plain.str(), expected);
}

}  // namespace
}  // namespace lanewatch::update
