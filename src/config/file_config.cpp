/*
 * Finds, reads and checks the user's config.toml and turns it into a SettingsLayer. The text
 * passes through three stages: read_file_config_text loads the bytes, decode_config_text makes
 * them UTF-8, and diagnose_file_config parses them and holds each key against the rows of
 * SETTINGS. A failure in the first two stages is an error with the path as its cause, while a
 * syntax error or a wrong type is only noted and leaves the layer empty. Unknown keys are listed
 * but do no harm to the rest.
 */
#include "config/file_config.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include <toml++/toml.h>

#include "config/toml_wording.hpp"
#include "platform/errno_text.hpp"
#include "platform/file_paths.hpp"
#include "platform/known_folders.hpp"
#include "support/text.hpp"

namespace lanewatch {
namespace {

// A negative integer gets its own words because file_value refuses it for a count; "expected a
// non-negative integer, got an integer" would explain nothing.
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

// The node's value when its TOML type is the row's kind.
std::optional<SettingValue> file_value(const SettingRow& row, const toml::node& node) {
    // The visit uses only the type of the row's member pointer, to choose which TOML type to
    // accept. Nothing is converted: a quoted "5" is not a count here.
    return std::visit(
        [&]<class T>(T Settings::*) -> std::optional<SettingValue> {
            if constexpr (std::is_same_v<T, std::string>) {
                if (const auto* s = node.as_string()) return s->get();
            } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                // TOML integers are signed, so the sign is tested before the cast; -1 would
                // otherwise become 18446744073709551615.
                if (const auto* i = node.as_integer(); i && i->get() >= 0) return static_cast<std::uint64_t>(i->get());
            } else {
                if (const auto* b = node.as_boolean()) return b->get();
            }
            return std::nullopt;
        },
        row.field);
}

// "poll_interval (line 3): expected a non-negative integer, got a string", and where the
// string holds a value of the right kind, how to write it.
std::string wrong_type(const SettingRow& row, const toml::node& node) {
    std::string problem = fmt::format("{} (line {}): expected {}, got {}", row.name, node.source().begin.line,
                                      kind_words(row).toml, kind_of(node));
    // With poll_interval = "5" the hint is "(no quotes: poll_interval = 5)". It prints the parsed
    // value, not the text, so history = "yes" suggests history = true, which TOML accepts.
    if (const auto* s = node.as_string(); s && !std::holds_alternative<std::string Settings::*>(row.field)) {
        if (auto value = parse_setting(row, s->get())) {
            problem += fmt::format(" (no quotes: {} = {})", row.name, setting_text(*value));
        }
    }
    return problem;
}

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of two
// neighbouring characters, byte by byte (the known keys are ASCII).
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i bytes of a and the first j of b; row 0 and
    // column 0 are pure insertions or deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap costs one edit instead of two substitutions: "regoin" against "region"
            // reaches i = j = 5 and takes d[3][3] + 1 = 1. The tests on i and j keep the indexes
            // from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// Lines count from 1, and a newline at the offset itself still belongs to the line it ends. The
// offset must not exceed the text's size.
std::size_t line_at(std::string_view text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// UTF-16 after its byte-order mark to UTF-8; a lone surrogate or an odd byte at the end fails.
Result<std::string> utf16_to_utf8(std::string_view bytes, bool big_endian) {
    // Reads bytes i and i + 1, so a caller must know that both exist. Going through unsigned char
    // keeps bytes from 0x80 up from turning negative before the shift.
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t line = 1;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (i + 1 >= bytes.size()) return fail(fmt::format("the text is not valid UTF-16 (line {}): save the file as UTF-8", line));
        const char16_t u = unit(i);
        char32_t c = u;
        // A high surrogate needs a whole low one after it, in bytes i + 2 and i + 3. For D83D DE00
        // the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Reached by a low surrogate with no high one before it, and by a high one with no low
            // one after it.
            return fail(fmt::format("the text is not valid UTF-16 (line {}): save the file as UTF-8", line));
        }
        // Counted only after the checks, so an error names the line the bad unit stands on.
        if (c == '\n') ++line;
        append_utf8(out, c);
    }
    return out;
}

}  // namespace

std::optional<std::filesystem::path> config_file_path() {
    auto roaming = platform::roaming_config_dir();
    if (!roaming) return std::nullopt;
    return *roaming / "lanewatch" / "config.toml";
}

Result<std::string> decode_config_text(std::string_view bytes) {
    using namespace std::string_view_literals;
    // The marks are tested before the UTF-8 check, which would reject them, since 0xFE and 0xFF
    // never occur in UTF-8.
    if (bytes.starts_with("\xFF\xFE"sv)) return utf16_to_utf8(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"sv)) return utf16_to_utf8(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF"sv)) bytes.remove_prefix(3);
    // Text of a TOML file has no NUL; UTF-16 without its mark has one beside every ASCII letter.
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
        // NUL is itself valid UTF-8, so it needs this test of its own, ahead of the general one.
        return fail(fmt::format("the text has NUL bytes (line {}), as UTF-16 without a byte-order mark has: "
                                "save the file as UTF-8",
                                line_at(bytes, nul)));
    }
    // Only checks the text, one code point at a time; what is left in `rest` gives the offset of
    // the first bad byte.
    for (std::string_view rest = bytes; !rest.empty();) {
        const Utf8Step step = first_utf8_step(rest);
        if (!step.code_point) {
            return fail(fmt::format("the text is not UTF-8 (line {}): save the file as UTF-8",
                                    line_at(bytes, bytes.size() - rest.size())));
        }
        rest.remove_prefix(step.bytes.size());
    }
    return std::string(bytes);
}

FileDiagnosis diagnose_file_config(std::string_view text) {
    FileDiagnosis diagnosis;
    toml::table table;
    try {
        table = toml::parse(text);
    } catch (const toml::parse_error& e) {
        const auto& begin = e.source().begin;
        diagnosis.problems.push_back(fmt::format("line {}, column {}: {}", begin.line, begin.column,
                                                 toml_error_in_words(e.description(), text, begin.line)));
        // Without a table there are no keys to look at, so a syntax error is the only problem
        // reported.
        return diagnosis;
    }

    SettingsLayer config;
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        const SettingRow& row = SETTINGS[i];
        // A row the file may not set, such as debug_ocr, is passed over here and then counts as an
        // unknown key below.
        if (!row.file_key) continue;
        const toml::node* node = table.get(row.name);
        if (!node) continue;
        config[i] = file_value(row, *node);
        // The loop goes on after a wrong type, so the user sees every such key at once.
        if (!config[i]) diagnosis.problems.push_back(wrong_type(row, *node));
    }
    // Looks at top-level keys only: an unknown [section] is one unknown key, whatever it holds.
    for (const auto& [name, node] : table) {
        const bool known = std::ranges::any_of(SETTINGS, [&](const SettingRow& r) { return r.file_key && r.name == name.str(); });
        if (!known) {
            // The name is copied because the table ends with this function; the suggestion may
            // stay a view, as it points into SETTINGS.
            diagnosis.unknown_keys.push_back(
                UnknownKey{std::string(name.str()), name.source().begin.line, closest_file_key(name.str())});
        }
    }
    // All or nothing: one key of the wrong type also discards the valid ones, while unknown keys
    // do not.
    if (diagnosis.problems.empty()) diagnosis.config = std::move(config);
    return diagnosis;
}

SettingsLayer parse_file_config(std::string_view text) { return diagnose_file_config(text).config; }

std::optional<std::string_view> closest_file_key(std::string_view name) {
    std::optional<std::string_view> best;
    std::size_t best_distance = SIZE_MAX;
    for (const SettingRow& row : SETTINGS) {
        if (!row.file_key) continue;
        const std::size_t d = edit_distance(name, row.name);
        // Strictly less, so of two equally near keys the one earlier in SETTINGS wins.
        if (d < best_distance) {
            best_distance = d;
            best = row.name;
        }
    }
    // Two edits in a name of five or more letters is still a typo; more is another word.
    const std::size_t allowed = name.size() >= 5 ? 2 : 1;
    // The limit depends on the length of the name as typed: "colour" is one edit from "color" and
    // passes.
    if (best_distance > allowed) return std::nullopt;
    return best;
}

Result<std::optional<std::string>> read_file_config_text(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return std::optional<std::string>{};

    auto reading = [&](std::string message) {
        return std::unexpected(Error(std::move(message)).caused_by("reading " + platform::path_display(path)));
    };
    errno = 0;
    // Binary mode matters on Windows, where text mode would change line ends and damage UTF-16.
    // The pointer closes the file on every way out.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_file(path, "rb"), &std::fclose);
    if (!file) return reading(platform::errno_message(errno));
    std::string bytes;
    char chunk[8192];
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.append(chunk, n);
        // A short read means the end or an error, and only ferror tells which. A file of exactly
        // 8192 bytes takes a second read that returns 0. EIO stands in when the failure left errno
        // at 0.
        if (n < sizeof chunk) {
            if (std::ferror(file.get())) return reading(platform::errno_message(errno ? errno : EIO));
            break;
        }
    }
    auto text = decode_config_text(bytes);
    if (!text) return reading(text.error().message());
    return std::optional<std::string>(std::move(*text));
}

}  // namespace lanewatch
