/*
 * Builds the configuration report and its exit status. run_check_config() reads the file,
 * report_file() describes it and returns the settings layer it gives, and check_config() combines
 * that layer with the command line's and lists each effective value beside its source. The status
 * starts at 0 and is only ever raised to 1, so a later step that succeeds cannot hide an earlier
 * problem. The text goes to standard output once it is complete.
 */
#include "config/check_config.hpp"

#include <cstdio>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "config/file_config.hpp"
#include "config/load_settings.hpp"
#include "platform/file_paths.hpp"
#include "support/text.hpp"

namespace lanewatch {

namespace {

std::string source_text(SettingSource source, const SettingRow& row) {
    // Environment and Convention name different variables of the same row, so the reader knows
    // which one to change.
    switch (source) {
        case SettingSource::CommandLine: return "command line";
        case SettingSource::Environment: return fmt::format("environment variable {}", row.env);
        case SettingSource::File: return "file";
        case SettingSource::Convention: return fmt::format("environment variable {}", row.convention_env);
        case SettingSource::Default: return "default";
    }
    return "default";
}

// Windows hides known endings: a file saved from Notepad as "config.toml" is config.toml.txt.
void add_hidden_txt_note(std::string& out, const std::filesystem::path& path) {
    std::filesystem::path txt = path;
    // Appends to the whole name and keeps the ending: config.toml becomes config.toml.txt, where
    // replace_extension() would give config.txt.
    txt += ".txt";
    // With an error code exists() does not throw; a folder that cannot be examined just gets no
    // note.
    std::error_code ec;
    if (!std::filesystem::exists(txt, ec)) return;
    out += fmt::format("  But {} is there: its name ends in .txt, which Windows may hide.\n",
                       printable_line(platform::path_display(txt.filename())));
    out += fmt::format("  Rename it to {} (with file name extensions shown).\n",
                       printable_line(platform::path_display(path.filename())));
}

// The file's part of the report; what the program takes from it.
SettingsLayer report_file(std::string& out, int& status, const std::optional<std::filesystem::path>& path,
                          const Result<std::optional<std::string>>& text) {
    if (!path) {
        out += "Configuration file: none (the user's roaming application-data folder is unknown)\n";
        return {};
    }
    out += fmt::format("Configuration file: {}\n", printable_line(platform::path_display(*path)));
    // Two levels to tell apart: an error means the file is there but unreadable, an empty optional
    // inside a good result means there is no file. Only the first sets the status to 1.
    if (!text) {
        out += fmt::format("  exists but cannot be read: {}\n", printable_line(text.error().message()));
        out += "  lanewatch stops with this error at start.\n";
        status = 1;
        return {};
    }
    if (!*text) {
        out += "  does not exist: the defaults apply.\n";
        add_hidden_txt_note(out, *path);
        return {};
    }
    FileDiagnosis diagnosis = diagnose_file_config(**text);
    if (diagnosis.problems.empty()) {
        out += "  exists and is used.\n";
    } else {
        out += "  exists but is IGNORED as a whole, because:\n";
        for (const std::string& problem : diagnosis.problems) out += fmt::format("    {}\n", printable_line(problem));
        status = 1;
    }
    // Unknown keys are listed but leave the status as it is; only the problems above raise it.
    if (!diagnosis.unknown_keys.empty()) {
        out += "  Unknown keys, not used:\n";
        for (const UnknownKey& key : diagnosis.unknown_keys) {
            out += fmt::format("    {} (line {})", printable_line(key.name), key.line);
            if (key.suggestion) out += fmt::format(": did you mean {}?", *key.suggestion);
            out += '\n';
        }
    }
    return std::move(diagnosis.config);
}

}  // namespace

ConfigCheck check_config(const Cli& cli, const std::optional<std::filesystem::path>& path,
                         const Result<std::optional<std::string>>& text) {
    ConfigCheck check;
    std::string& out = check.text;
    const SettingsLayer file = report_file(out, check.status, path, text);

    const TracedSettings traced = trace_settings(cli, file);
    std::string stops;  // why the program would stop at start, and what it would take instead
    out += "\nEffective settings:\n";
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        const SettingRow& row = SETTINGS[i];
        // The row's field is a variant of member pointers, one alternative for each value type, so
        // the generic lambda reads the member whatever its type.
        std::string value = std::visit([&](auto Settings::*field) { return setting_text(traced.settings.*field); },
                                       row.field);
        if (row.normalize) {
            if (auto normal = row.normalize(value)) {
                // The table shows the normalized form. A value that fails stays as it was given,
                // and only the first failure is kept for the closing message, while the loop goes
                // on so that the table still lists every setting.
                value = std::move(*normal);
            } else if (stops.empty()) {
                stops = fmt::format("\nlanewatch stops at start: {}\n", printable_line(normal.error().message()));
                if (row.choices) stops += fmt::format("  {} is one of: {}\n", row.name, row.choices());
            }
        }
        out += fmt::format("  {:<15}{:<34} {}\n", row.name, printable_line(value),
                           source_text(traced.sources[i], row));
    }
    if (!stops.empty()) {
        out += stops;
        check.status = 1;
    }
    return check;
}

int run_check_config(const Cli& cli) {
    const auto path = config_file_path();
    // Without a path there is nothing to read; the empty result only fills the parameter, since
    // report_file() returns on the missing path before looking at the text.
    const Result<std::optional<std::string>> text =
        path ? read_file_config_text(*path) : Result<std::optional<std::string>>(std::nullopt);
    const ConfigCheck check = check_config(cli, path, text);
    std::fwrite(check.text.data(), 1, check.text.size(), stdout);
    std::fflush(stdout);
    return check.status;
}

}  // namespace lanewatch
