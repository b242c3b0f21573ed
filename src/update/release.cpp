/*
 * Turns the text of a release list into Release records and chooses from them what to install.
 * parse_release_list feeds the text through a streaming reader that checks structure and required
 * keys as it goes, and yields either the whole list or a message for the first fault. pick_release
 * then walks the list in its given order, using offered_to to filter, choose_asset to match the
 * platform and signature_asset to find the companion file. The pointers it hands back point into
 * the caller's list, which must stay alive and unchanged while they are used. parse_sha256_file is
 * separate and reads a checksum file's text.
 */
#include "update/release.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/text.hpp"
#include "update/version.hpp"

namespace lanewatch::update {
namespace {

using json = nlohmann::json;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Accepts exactly 64 hex digits and returns them in lower case, so digests from the list and from
// a checksum file have one form and compare as plain strings.
std::optional<std::string> sha256_hex(std::string_view text) {
    if (text.size() != 64 || !std::all_of(text.begin(), text.end(), is_hex)) return std::nullopt;
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The size test must come first: with a text shorter than the suffix the subtraction would wrap
// around.
bool ends_with_icase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && ascii_iequals(text.substr(text.size() - suffix.size()), suffix);
}

// Reads the list as parser events and keeps only the keys used: the document is never held
// as a tree, whose nodes cost many times the text they come from.
class ListReader {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // Holds completed releases only; the one being read sits in release_ until its object closes.
    std::vector<Release> releases;
    std::string failure;  // set when the list is malformed; empty with a JSON syntax error

    bool null() { return value(Kind::Null, nullptr); }
    // value() has no parameter for the boolean itself, so it is left in flag_ for flag_field to
    // pick up during the same call.
    bool boolean(bool b) {
        flag_ = b;
        return value(Kind::Bool, nullptr);
    }
    bool number_integer(number_integer_t) { return value(Kind::Number, nullptr); }
    bool number_unsigned(number_unsigned_t) { return value(Kind::Number, nullptr); }
    bool number_float(number_float_t, const string_t&) { return value(Kind::Number, nullptr); }
    // Passes the parser's own string by pointer, so that text_field can move a long body out
    // instead of copying it.
    bool string(string_t& s) { return value(Kind::String, &s); }
    bool binary(binary_t&) { return value(Kind::Number, nullptr); }
    bool start_object(std::size_t) { return value(Kind::Object, nullptr); }
    bool start_array(std::size_t) { return value(Kind::Array, nullptr); }
    // Keys inside a skipped value are ignored: a "name" in some unknown nested object must not be
    // taken for the release's name.
    bool key(string_t& k) {
        if (skip_ > 0 || !failure.empty()) return true;
        field_ = field_named(k);
        return true;
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Object, Array };
    // The kinds of container that are kept. Others are counted in skip_ and get no frame.
    enum class Frame : std::uint8_t { List, Release, Assets, Asset };
    enum class Field : std::uint8_t {
        Other, TagName, CreatedAt, Name, Body, Draft, Prerelease, Assets, AssetName, Url, Digest,
    };
    struct Seen {
        bool tag_name = false, created_at = false, assets = false, name = false, url = false;
    };

    // The open containers, innermost last: inside an asset it is List, Release, Assets, Asset.
    // Empty before the top-level array opens and after it closes.
    std::vector<Frame> frames_;
    int skip_ = 0;  // depth inside a value that is not kept
    // What the last key named, waiting for its value; the value's handler takes it and puts Other
    // back.
    Field field_ = Field::Other;
    bool flag_ = false;
    Release release_;
    Asset asset_;
    // Covers two levels at once: name and url belong to the current asset, the other three to the
    // release around it.
    Seen seen_;

    // The same key means different things by level: "name" is Name in a release and AssetName in
    // an asset.
    Field field_named(std::string_view k) const {
        if (frames_.empty()) return Field::Other;
        if (frames_.back() == Frame::Release) {
            if (k == "tag_name") return Field::TagName;
            if (k == "created_at") return Field::CreatedAt;
            if (k == "name") return Field::Name;
            if (k == "body") return Field::Body;
            if (k == "draft") return Field::Draft;
            if (k == "prerelease") return Field::Prerelease;
            if (k == "assets") return Field::Assets;
        } else if (frames_.back() == Frame::Asset) {
            if (k == "name") return Field::AssetName;
            if (k == "browser_download_url") return Field::Url;
            if (k == "digest") return Field::Digest;
        }
        return Field::Other;
    }

    // A release is appended when it closes, so the count of finished ones is the zero-based index
    // of the one being read: the third is reported as [2].
    std::string release_where() const { return fmt::format("[{}]", releases.size()); }
    std::string asset_where() const { return fmt::format("[{}].assets[{}]", releases.size(), release_.assets.size()); }

    // The first fault is kept and the rest of the text only checked for syntax, so that text
    // that is not JSON at all is reported as such.
    bool fail(const std::string& where, std::string_view what) {
        // value() and end() return early once this is set, so a later fault cannot replace the
        // first.
        failure = where.empty() ? fmt::format("release list: {}", what) : fmt::format("release list: {}: {}", where, what);
        return true;
    }

    bool nested(Kind kind) const { return kind == Kind::Object || kind == Kind::Array; }

    // Handles a scalar or the opening of a container. The order of tests matters: after a failure
    // or inside a skipped value, frames_ does not describe where the parser is. `text` is non-null
    // for strings alone.
    bool value(Kind kind, string_t* text) {
        if (!failure.empty()) return true;
        if (skip_ > 0) {
            // Example: for an unknown key with {"a":[1]}, the object sets skip_ to 1, the array
            // raises it to 2, and the two closings bring it back to 0.
            skip_ += nested(kind) ? 1 : 0;
            return true;
        }
        if (frames_.empty()) {
            if (kind != Kind::Array) return fail("", "not a JSON array");
            frames_.push_back(Frame::List);
            return true;
        }
        switch (frames_.back()) {
            case Frame::List:
                if (kind != Kind::Object) return fail(release_where(), "not an object");
                // Starts afresh, because the previous release was moved from when it closed and
                // its seen flags would hide a missing key in this one.
                release_ = Release{};
                seen_ = Seen{};
                frames_.push_back(Frame::Release);
                return true;
            case Frame::Assets:
                if (kind != Kind::Object) return fail(asset_where(), "not an object");
                asset_ = Asset{};
                // Resets just the asset's flags. The release's own keys may already have been read
                // and must stay marked.
                seen_.name = seen_.url = false;
                frames_.push_back(Frame::Asset);
                return true;
            case Frame::Release:
                return release_value(kind, text);
            case Frame::Asset:
                return asset_value(kind, text);
        }
        return true;
    }

    // A null is accepted for an optional field and leaves `out` as it was. A container of the
    // wrong kind needs no skipping here, since the failure makes the reader ignore the rest.
    bool text_field(Kind kind, string_t* text, bool required, const char* name, const std::string& where,
                    std::string& out) {
        if (kind == Kind::String) {
            out = std::move(*text);
            return true;
        }
        if (kind == Kind::Null && !required) return true;
        return fail(where, fmt::format("\"{}\" is not a text", name));
    }

    bool flag_field(Kind kind, const char* name, bool& out) {
        if (kind == Kind::Bool) {
            out = flag_;
            return true;
        }
        // Null counts as absent: the flag keeps the value it had.
        if (kind == Kind::Null) return true;
        return fail(release_where(), fmt::format("\"{}\" is not true or false", name));
    }

    bool release_value(Kind kind, string_t* text) {
        const std::string where = release_where();
        // Reading the field also clears it, so one key applies to one value.
        switch (std::exchange(field_, Field::Other)) {
            case Field::TagName:
                seen_.tag_name = true;
                return text_field(kind, text, true, "tag_name", where, release_.tag_name);
            case Field::CreatedAt:
                seen_.created_at = true;
                return text_field(kind, text, true, "created_at", where, release_.created_at);
            case Field::Name: return text_field(kind, text, false, "name", where, release_.name);
            case Field::Body: return text_field(kind, text, false, "body", where, release_.body);
            case Field::Draft: return flag_field(kind, "draft", release_.draft);
            case Field::Prerelease: return flag_field(kind, "prerelease", release_.prerelease);
            case Field::Assets:
                // Null is refused too: a release without files has to say so with an empty array.
                if (kind != Kind::Array) return fail(where, "\"assets\" is not an array");
                seen_.assets = true;
                // If the key is repeated, the later array replaces the earlier one instead of
                // adding to it.
                release_.assets.clear();
                frames_.push_back(Frame::Assets);
                return true;
            default:
                // The opening bracket itself counts as depth 1; its matching end brings skip_ back
                // to 0. A scalar is over already and needs nothing.
                if (nested(kind)) skip_ = 1;
                return true;
        }
    }

    bool asset_value(Kind kind, string_t* text) {
        const std::string where = asset_where();
        switch (std::exchange(field_, Field::Other)) {
            case Field::AssetName:
                seen_.name = true;
                return text_field(kind, text, true, "name", where, asset_.name);
            case Field::Url:
                seen_.url = true;
                return text_field(kind, text, true, "browser_download_url", where, asset_.browser_download_url);
            case Field::Digest:
                // A null digest is treated like a missing key, not as a bad one.
                if (kind == Kind::Null) return true;
                if (kind == Kind::String) {
                    read_digest(*text);
                } else {
                    // An unusable digest does not fail the list. It is recorded on this asset,
                    // which keeps it distinct from an asset that has no digest.
                    asset_.sha256.reset();
                    asset_.bad_digest = "a value that is not a text";
                    // Unlike the failing branches, reading goes on after this, so the contents of
                    // a container must be skipped explicitly.
                    if (nested(kind)) skip_ = 1;
                }
                return true;
            default:
                if (nested(kind)) skip_ = 1;
                return true;
        }
    }

    // Only "sha256:" and 64 hex digits, the name and the digits in either case; anything
    // else (another algorithm, blanks, a digit too many) is kept as a digest that is bad.
    void read_digest(const std::string& digest) {
        std::string_view d(digest);
        std::optional<std::string> hex;
        // The prefix is 7 characters, so a good digest is 71 long in all. Afterwards exactly one
        // of sha256 and bad_digest is set.
        if (d.size() > 7 && ascii_iequals(d.substr(0, 7), "sha256:")) hex = sha256_hex(d.substr(7));
        if (hex) {
            asset_.sha256 = std::move(hex);
            asset_.bad_digest.reset();
        } else {
            asset_.sha256.reset();
            asset_.bad_digest = digest;
        }
    }

    // Closes objects and arrays alike; the frame on top tells which. With no failure and nothing
    // skipped, each opening pushed a frame, so there is one to pop.
    bool end() {
        if (!failure.empty()) return true;
        if (skip_ > 0) {
            --skip_;
            return true;
        }
        const Frame frame = frames_.back();
        frames_.pop_back();
        if (frame == Frame::Asset) {
            const std::string where = asset_where();
            // Required keys can be checked only at the closing brace, because a JSON object may
            // list its keys in any order.
            if (!seen_.name) return fail(where, "missing \"name\"");
            if (!seen_.url) return fail(where, "missing \"browser_download_url\"");
            release_.assets.push_back(std::move(asset_));
        } else if (frame == Frame::Release) {
            const std::string where = release_where();
            if (!seen_.tag_name) return fail(where, "missing \"tag_name\"");
            if (!seen_.created_at) return fail(where, "missing \"created_at\"");
            if (!seen_.assets) return fail(where, "missing \"assets\"");
            // Derived here, once the tag is certain to be known, and before the release is moved
            // into the list.
            release_.version = std::string(version_of_tag(release_.tag_name));
            // Covers a name that is missing, null or empty.
            if (release_.name.empty()) release_.name = release_.tag_name;
            releases.push_back(std::move(release_));
        }
        return true;
    }
};

}  // namespace

// An empty array gives an empty list, not an error. Syntax is judged first: the reader's handlers
// return true except on a parse error, so text that breaks off after a structural fault is still
// reported as invalid JSON.
Result<std::vector<Release>> parse_release_list(std::string_view body) {
    ListReader reader;
    const bool ok = json::sax_parse(body.begin(), body.end(), &reader);
    if (!ok) return fail("release list: not valid JSON");
    if (!reader.failure.empty()) return fail(std::move(reader.failure));
    return std::move(reader.releases);
}

// Pre-releases go only to those already running one: 1.2.0-rc.1 is offered them, 1.2.0 is not. A
// current version that cannot be parsed gets full releases alone.
bool offered_to(const Release& release, std::string_view current_version) {
    if (release.draft) return false;
    if (!release.prerelease) return true;
    auto current = parse_semver(current_version);
    return current && !current->pre_release.empty();
}

// Two passes, so that an asset naming the full target wins over an earlier one that merely
// contains the system and architecture words. Matching is case-sensitive. Returns null when
// nothing fits.
const Asset* choose_asset(const Release& release, const PlatformTarget& platform) {
    // Checksum and signature files carry the name of the file they belong to, so they would match
    // the platform as well.
    auto candidate = [](const Asset& a) { return !ends_with_icase(a.name, ".sha256") && !ends_with_icase(a.name, ".minisig"); };
    for (const auto& a : release.assets) {
        if (candidate(a) && a.name.find(platform.target) != std::string::npos) return &a;
    }
    for (const auto& a : release.assets) {
        if (candidate(a) && a.name.find(platform.os_word) != std::string::npos &&
            a.name.find(platform.arch_word) != std::string::npos) {
            return &a;
        }
    }
    return nullptr;
}

// Judged by the ending alone, in any case. Everything else is Plain, including a bare ".gz".
AssetKind asset_kind(std::string_view name) {
    if (ends_with_icase(name, ".zip")) return AssetKind::Zip;
    if (ends_with_icase(name, ".tar.gz") || ends_with_icase(name, ".tgz")) return AssetKind::TarGz;
    return AssetKind::Plain;
}

namespace {

const Asset* asset_named(const Release& release, const std::string& wanted) {
    for (const auto& a : release.assets) {
        if (a.name == wanted) return &a;
    }
    return nullptr;
}

}  // namespace

// The suffix is added to the full name, extension included: tool.zip goes with tool.zip.sha256.
// Null when the release has no such file.
const Asset* checksum_asset(const Release& release, const Asset& asset) { return asset_named(release, asset.name + ".sha256"); }
const Asset* signature_asset(const Release& release, const Asset& asset) {
    return asset_named(release, asset.name + ".minisig");
}

// Takes the first release that qualifies and compares no versions, so the order of the list
// decides what counts as newest.
std::optional<PickedRelease> pick_release(const std::vector<Release>& releases, const PickRules& rules, ReleasePick pick) {
    for (const Release& release : releases) {
        if (!offered_to(release, rules.current_version)) continue;
        PickedRelease picked{&release, choose_asset(release, rules.platform), nullptr};
        if (picked.asset != nullptr) picked.signature = signature_asset(release, *picked.asset);
        // A signature is recorded whenever there is one, but its absence rules a release out only
        // if the rules require it.
        const bool installable = picked.asset != nullptr && (!rules.signature_required || picked.signature != nullptr);
        // Newest stops at the first offered release even if its asset is null, so callers must
        // check that. Otherwise the search goes on down the list until something can be installed.
        if (pick == ReleasePick::Newest || installable) return picked;
    }
    return std::nullopt;
}

// Accepts lines of a digest with a file name, or a digest alone, which counts for whatever file
// was asked about. The first line that fits wins.
Result<std::string> parse_sha256_file(std::string_view text, std::string_view file_name) {
    // The carriage return is included so that files with CRLF line ends work.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The line is cut off the text before it is examined, so the `continue`s below still move
        // forward.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        while (!line.empty() && blank(line.front())) line.remove_prefix(1);
        while (!line.empty() && blank(line.back())) line.remove_suffix(1);
        if (line.empty()) continue;
        std::size_t end = 0;
        while (end < line.size() && !blank(line[end])) ++end;
        auto hex = sha256_hex(line.substr(0, end));
        // A line that does not begin with a digest is passed over, not treated as an error.
        if (!hex) continue;
        // The name is the whole rest of the line, so it may contain spaces.
        std::string_view named = line.substr(end);
        while (!named.empty() && blank(named.front())) named.remove_prefix(1);
        // sha256sum puts an asterisk before the name of a file read in binary mode.
        if (named.starts_with('*')) named.remove_prefix(1);
        if (named.empty() || named == file_name) return *hex;
    }
    return fail(fmt::format("the checksum file for {} has no SHA-256 for it", file_name));
}

}  // namespace lanewatch::update
