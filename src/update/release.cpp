#include "update/release.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/text.hpp"
#include "update/version.hpp"

namespace lanewatch::update {
namespace {

using json = nlohmann::json;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<std::string> sha256_hex(std::string_view text) {
    if (text.size() != 64 || !std::all_of(text.begin(), text.end(), is_hex)) return std::nullopt;
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool ends_with_icase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && ascii_iequals(text.substr(text.size() - suffix.size()), suffix);
}

struct Reader {
    std::string failure;

    bool fail_at(const std::string& where, std::string_view what) {
        failure = fmt::format("release list: {}: {}", where, what);
        return false;
    }

    bool required_text(const json& object, const char* key, const std::string& where, std::string& out) {
        const auto it = object.find(key);
        if (it == object.end()) return fail_at(where, fmt::format("missing \"{}\"", key));
        if (!it->is_string()) return fail_at(where, fmt::format("\"{}\" is not a text", key));
        out = it->get<std::string>();
        return true;
    }

    bool optional_text(const json& object, const char* key, const std::string& where, std::string& out) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null()) return true;
        if (!it->is_string()) return fail_at(where, fmt::format("\"{}\" is not a text", key));
        out = it->get<std::string>();
        return true;
    }

    bool asset(const json& value, const std::string& where, Asset& out) {
        if (!value.is_object()) return fail_at(where, "not an object");
        if (!required_text(value, "name", where, out.name)) return false;
        if (!required_text(value, "browser_download_url", where, out.browser_download_url)) return false;
        if (const auto it = value.find("digest"); it != value.end() && it->is_string()) {
            const auto& digest = it->get_ref<const std::string&>();
            if (digest.starts_with("sha256:")) out.sha256 = sha256_hex(std::string_view(digest).substr(7));
        }
        return true;
    }

    bool release(const json& value, const std::string& where, Release& out) {
        if (!value.is_object()) return fail_at(where, "not an object");
        if (!required_text(value, "tag_name", where, out.tag_name)) return false;
        if (!required_text(value, "created_at", where, out.created_at)) return false;
        if (!optional_text(value, "name", where, out.name)) return false;
        if (!optional_text(value, "body", where, out.body)) return false;
        const auto assets = value.find("assets");
        if (assets == value.end()) return fail_at(where, "missing \"assets\"");
        if (!assets->is_array()) return fail_at(where, "\"assets\" is not an array");
        out.assets.reserve(assets->size());
        for (std::size_t i = 0; i < assets->size(); ++i) {
            Asset a;
            if (!asset((*assets)[i], fmt::format("{}.assets[{}]", where, i), a)) return false;
            out.assets.push_back(std::move(a));
        }
        out.version = std::string(version_of_tag(out.tag_name));
        if (out.name.empty()) out.name = out.tag_name;
        return true;
    }
};

}  // namespace

std::expected<std::vector<Release>, std::string> parse_release_list(std::string_view body) {
    json doc = json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return std::unexpected("release list: not valid JSON");
    if (!doc.is_array()) return std::unexpected("release list: not a JSON array");
    Reader reader;
    std::vector<Release> releases;
    releases.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        Release r;
        if (!reader.release(doc[i], fmt::format("[{}]", i), r)) return std::unexpected(std::move(reader.failure));
        releases.push_back(std::move(r));
    }
    return releases;
}

const Asset* choose_asset(const Release& release, const PlatformTarget& platform) {
    auto candidate = [](const Asset& a) { return !ends_with_icase(a.name, ".sha256"); };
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

AssetKind asset_kind(std::string_view name) {
    if (ends_with_icase(name, ".zip")) return AssetKind::Zip;
    if (ends_with_icase(name, ".tar.gz") || ends_with_icase(name, ".tgz")) return AssetKind::TarGz;
    return AssetKind::Plain;
}

const Asset* checksum_asset(const Release& release, const Asset& asset) {
    const std::string wanted = asset.name + ".sha256";
    for (const auto& a : release.assets) {
        if (a.name == wanted) return &a;
    }
    return nullptr;
}

std::expected<std::string, std::string> parse_sha256_file(std::string_view text, std::string_view file_name) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        while (!line.empty() && blank(line.front())) line.remove_prefix(1);
        while (!line.empty() && blank(line.back())) line.remove_suffix(1);
        if (line.empty()) continue;
        std::size_t end = 0;
        while (end < line.size() && !blank(line[end])) ++end;
        auto hex = sha256_hex(line.substr(0, end));
        if (!hex) continue;
        std::string_view named = line.substr(end);
        while (!named.empty() && blank(named.front())) named.remove_prefix(1);
        if (named.starts_with('*')) named.remove_prefix(1);
        if (named.empty() || named == file_name) return *hex;
    }
    return std::unexpected(fmt::format("the checksum file for {} has no SHA-256 for it", file_name));
}

}  // namespace lanewatch::update
