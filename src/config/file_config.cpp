#include "config/file_config.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include <toml++/toml.h>

#include "platform/errno_text.hpp"
#include "platform/file_paths.hpp"
#include "platform/known_folders.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace lanewatch {
namespace {

std::string_view kind_of(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::string: return "a string";
        case toml::node_type::integer:
            return node.as_integer()->get() < 0 ? "a negative integer" : "an integer";
        case toml::node_type::floating_point: return "a floating-point number";
        case toml::node_type::boolean: return "a boolean";
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::date: return "a date";
        case toml::node_type::time: return "a time";
        case toml::node_type::date_time: return "a date-time";
        default: return "nothing";
    }
}

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbouring characters, byte by byte (the known keys are ASCII).
std::size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::filesystem::path> config_file_path() {
    auto roaming = platform::roaming_config_dir();
    if (!roaming) return std::nullopt;
    return *roaming / "lanewatch" / "config.toml";
}

FileDiagnosis diagnose_file_config(std::string_view text) {
    FileDiagnosis diagnosis;
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& e) {
        const auto& begin = e.source().begin;
        diagnosis.problems.push_back(
            fmt::format("line {}, column {}: {}", begin.line, begin.column, e.description()));
        return diagnosis;
    }

    FileConfig config;
    for (const FileKey& key : FILE_KEYS) {
        const toml::node* node = table.get(key.name);
        if (!node) continue;
        const std::string_view wanted = std::visit(
            Overloaded{
                [&](std::optional<std::string> FileConfig::*field) -> std::string_view {
                    if (const auto* s = node->as_string()) {
                        config.*field = s->get();
                        return {};
                    }
                    return "a string";
                },
                [&](std::optional<std::uint64_t> FileConfig::*field) -> std::string_view {
                    if (const auto* i = node->as_integer(); i && i->get() >= 0) {
                        config.*field = static_cast<std::uint64_t>(i->get());
                        return {};
                    }
                    return "a non-negative integer";
                },
                [&](std::optional<bool> FileConfig::*field) -> std::string_view {
                    if (const auto* b = node->as_boolean()) {
                        config.*field = b->get();
                        return {};
                    }
                    return "true or false";
                },
            },
            key.field);
        if (!wanted.empty()) {
            diagnosis.problems.push_back(fmt::format("{} (line {}): expected {}, got {}", key.name,
                                                     node->source().begin.line, wanted, kind_of(*node)));
        }
    }
    for (const auto& [name, node] : table) {
        const bool known = std::ranges::any_of(FILE_KEYS, [&](const FileKey& k) { return k.name == name.str(); });
        if (!known) {
            diagnosis.unknown_keys.push_back(
                UnknownKey{std::string(name.str()), name.source().begin.line, closest_file_key(name.str())});
        }
    }
    if (diagnosis.problems.empty()) diagnosis.config = std::move(config);
    return diagnosis;
}

FileConfig parse_file_config(std::string_view text) { return diagnose_file_config(text).config; }

std::optional<std::string_view> closest_file_key(std::string_view name) {
    std::optional<std::string_view> best;
    std::size_t best_distance = SIZE_MAX;
    for (const FileKey& key : FILE_KEYS) {
        const std::size_t d = edit_distance(name, key.name);
        if (d < best_distance) {
            best_distance = d;
            best = key.name;
        }
    }
    // Two edits in a name of five or more letters is still a typo; more is another word.
    const std::size_t allowed = name.size() >= 5 ? 2 : 1;
    if (best_distance > allowed) return std::nullopt;
    return best;
}

Result<std::optional<std::string>> read_file_config_text(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return std::optional<std::string>{};

    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_file(path, "rb"), &std::fclose);
    if (!file) {
        return std::unexpected(
            Error(platform::errno_message(errno)).caused_by("reading " + platform::path_display(path)));
    }
    std::string text;
    char chunk[8192];
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        text.append(chunk, n);
        if (n < sizeof chunk) {
            if (std::ferror(file.get())) {
                return std::unexpected(Error(platform::errno_message(errno ? errno : EIO))
                                           .caused_by("reading " + platform::path_display(path)));
            }
            break;
        }
    }
    if (!well_formed_utf8(text)) {
        return std::unexpected(Error("stream did not contain valid UTF-8").caused_by("reading " + platform::path_display(path)));
    }
    return std::optional<std::string>(std::move(text));
}

Result<FileConfig> read_file_config(const std::filesystem::path& path) {
    auto text = read_file_config_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return FileConfig{};
    return parse_file_config(**text);
}

}  // namespace lanewatch
