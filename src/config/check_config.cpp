/*
 * Builds the report for --check-config together with an exit status. run_check_config finds and
 * reads the configuration file, then hands the path and the read result to check_config, which
 * writes the text. check_config describes the state of the file first, then merges what the file
 * yielded with the command line through trace_settings and prints each setting beside its source.
 * The status starts at 0 and any failure on the way raises it to 1.
 */
#include "config/check_config.hpp"

#include <array>
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "config/file_config.hpp"
#include "config/load_settings.hpp"
#include "config/region.hpp"
#include "platform/file_paths.hpp"
#include "support/text.hpp"

namespace lanewatch {

namespace {

// The variable's name matters for the Environment case alone. Rows whose setting has no variable
// pass "", and trace_settings does not give those an Environment source.
std::string source_text(SettingSource source, const char* env) {
    switch (source) {
        case SettingSource::CommandLine: return "command line";
        case SettingSource::Environment: return fmt::format("environment variable {}", env);
        case SettingSource::File: return "file";
        case SettingSource::Default: return "default";
    }
    return "default";
}

const char* on_off(bool value) { return value ? "true" : "false"; }

}  // namespace

ConfigCheck check_config(const Cli& cli, const std::optional<std::filesystem::path>& path,
                         const Result<std::optional<std::string>>& text) {
    ConfigCheck check;
    std::string& out = check.text;
    // Stays empty when the file is absent, unreadable or rejected, so the table below then shows
    // the command line's values and the defaults.
    FileConfig file;
    if (!path) {
        out += "Configuration file: none (the user's roaming application-data folder is unknown)\n";
    } else {
        out += fmt::format("Configuration file: {}\n", printable_line(platform::path_display(*path)));
        // Two layers: a failed Result is a read error, while a successful one holding nothing
        // means there is no file.
        if (!text) {
            out += fmt::format("  exists but cannot be read: {}\n", printable_line(text.error().message()));
            out += "  lanewatch stops with this error at start.\n";
            check.status = 1;
        } else if (!*text) {
            out += "  does not exist: the defaults apply.\n";
        } else {
            const FileDiagnosis diagnosis = diagnose_file_config(**text);
            if (diagnosis.problems.empty()) {
                out += "  exists and is used.\n";
            } else {
                out += "  exists but is IGNORED as a whole, because:\n";
                for (const std::string& problem : diagnosis.problems) {
                    out += fmt::format("    {}\n", printable_line(problem));
                }
                check.status = 1;
            }
            // Unknown keys leave the status alone: a file whose sole oddity is a misspelled key is
            // still used.
            if (!diagnosis.unknown_keys.empty()) {
                out += "  Unknown keys, not used:\n";
                for (const UnknownKey& key : diagnosis.unknown_keys) {
                    out += fmt::format("    {} (line {})", printable_line(key.name), key.line);
                    if (key.suggestion) out += fmt::format(": did you mean {}?", *key.suggestion);
                    out += '\n';
                }
            }
            file = diagnosis.config;
        }
    }

    const TracedSettings traced = trace_settings(cli, file);
    const Settings& s = traced.settings;
    const SettingSources& from = traced.sources;
    // trace_settings leaves the region as it was written, so it is normalized here as
    // load_settings does at a real start. If that fails, the row shows the raw text and the error
    // follows the table.
    auto region = normalize_region(s.region);

    out += "\nEffective settings:\n";
    auto row = [&](std::string_view name, const std::string& value, SettingSource source, const char* env) {
        out += fmt::format("  {:<15}{:<34} {}\n", name, printable_line(value), source_text(source, env));
    };
    row("url", s.url, from.url, URL_ENV);
    row("region", region ? *region : s.region, from.region, REGION_ENV);
    row("poll_interval", std::to_string(s.poll_interval), from.poll_interval, POLL_INTERVAL_ENV);
    row("update_check", on_off(s.update_check), from.update_check, "");
    row("history", on_off(s.history), from.history, HISTORY_ENV);
    row("match_panel", on_off(s.match_panel), from.match_panel, "");
    row("debug_ocr", on_off(s.debug_ocr), from.debug_ocr, "");
    if (!region) {
        out += fmt::format("\nlanewatch stops at start: {}\n", printable_line(region.error().message()));
        check.status = 1;
    }
    return check;
}

int run_check_config(const Cli& cli) {
    const auto path = config_file_path();
    // Without a path this is a placeholder: check_config tests the path first and does not look at
    // the text.
    const Result<std::optional<std::string>> text =
        path ? read_file_config_text(*path) : Result<std::optional<std::string>>(std::nullopt);
    const ConfigCheck check = check_config(cli, path, text);
    std::fwrite(check.text.data(), 1, check.text.size(), stdout);
    std::fflush(stdout);
    return check.status;
}

}  // namespace lanewatch
