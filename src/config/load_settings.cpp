/*
 * Merges the command line, the environment, the file and the defaults into one Settings. load_rows
 * does the work: it reads the file, lets trace_settings pick the strongest source for each row,
 * then normalises the merged text. The public loaders differ in which rows must normalise and in
 * what they return. A file that cannot be read as text stops the load, but one with a syntax error
 * or a wrong type merely counts as empty and leaves its reason in the result.
 */
#include "config/load_settings.hpp"

#include "config/file_config.hpp"
#include "platform/file_paths.hpp"

namespace lanewatch {

TracedSettings trace_settings(const Cli& cli, const SettingsLayer& file) {
    TracedSettings traced;
    // The order is the precedence, strongest first. With poll_interval 5 in the environment and 10
    // in the file, the loop stops at the environment: the value is 5 and its source Environment.
    const std::array<std::pair<const SettingsLayer*, SettingSource>, 4> layers{{
        {&cli.command_line, SettingSource::CommandLine},
        {&cli.environment, SettingSource::Environment},
        {&file, SettingSource::File},
        {&cli.convention, SettingSource::Convention},
    }};
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        traced.sources[i] = SettingSource::Default;  // the member's initialiser stays
        for (const auto& [layer, source] : layers) {
            const std::optional<SettingValue>& value = (*layer)[i];
            if (!value) continue;
            // std::get throws if the layer holds another kind than the member, so whatever fills a
            // layer by index must store the row's own type, as parse_setting and file_value do.
            std::visit([&]<class T>(T Settings::*field) { traced.settings.*field = std::get<T>(*value); },
                       SETTINGS[i].field);
            traced.sources[i] = source;
            break;
        }
    }
    return traced;
}

Settings merge_settings(const Cli& cli, const SettingsLayer& file) { return trace_settings(cli, file).settings; }

namespace {

// "set by --region", "set by the environment variable LANEWATCH_REGION", "set in <file>".
std::string given_where(const SettingRow& row, SettingSource source, const std::optional<std::filesystem::path>& file) {
    switch (source) {
        case SettingSource::CommandLine: return "set by " + std::string(row.option.name);
        case SettingSource::Environment: return "set by the environment variable " + std::string(row.env);
        case SettingSource::File: return "set in " + (file ? platform::path_display(*file) : std::string("the file"));
        case SettingSource::Convention: return "set by the environment variable " + std::string(row.convention_env);
        case SettingSource::Default: break;
    }
    return "the default";
}

// load_settings, normalising only the rows `wanted` takes.
Result<Settings> load_rows(const Cli& cli, const std::optional<std::filesystem::path>& config_file,
                           bool (*wanted)(const SettingRow&)) {
    FileDiagnosis file;
    bool found = false;
    if (config_file) {
        auto text = read_file_config_text(*config_file);
        if (!text) return std::unexpected(std::move(text.error()));
        if (*text) file = diagnose_file_config(**text);
        // True also for a file that is then ignored because of its problems.
        found = text->has_value();
    }
    // Merging comes before normalising, so only the winning value is checked: an unknown region in
    // the file is no error when --region gives a valid one.
    TracedSettings traced = trace_settings(cli, file.config);
    Settings& settings = traced.settings;
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        const SettingRow& row = SETTINGS[i];
        // The variant holds a pointer to a member and get_if returns a pointer to that, hence the
        // two stars in `settings.**field`.
        const auto* field = std::get_if<std::string Settings::*>(&row.field);
        if (!row.normalize || !field || !wanted(row)) continue;
        auto normal = row.normalize(settings.**field);
        if (!normal) return std::unexpected(std::move(normal.error()).caused_by(given_where(row, traced.sources[i], config_file)));
        settings.**field = std::move(*normal);
    }
    settings.file.path = config_file;
    settings.file.found = found;
    // Only the first problem is kept, even when several keys are wrong.
    if (!file.problems.empty()) settings.file.ignored = file.problems.front();
    // `settings` is a reference into `traced`, so without the move it would be copied.
    return std::move(settings);
}

}  // namespace

Result<Settings> load_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file) {
    return load_rows(cli, config_file, [](const SettingRow&) { return true; });
}

Result<Settings> load_settings(const Cli& cli) { return load_settings(cli, config_file_path()); }

Result<ScreenSettings> load_screen_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file) {
    // Rows are told apart by address, which works because load_rows passes the elements of
    // SETTINGS themselves. An unknown region does not matter here, but an unreadable file still
    // fails.
    auto settings = load_rows(cli, config_file, [](const SettingRow& row) {
        return &row == &SETTINGS[setting_row<&Settings::color>] || &row == &SETTINGS[setting_row<&Settings::theme>];
    });
    if (!settings) return std::unexpected(std::move(settings.error()));
    return ScreenSettings{std::move(settings->color), std::move(settings->theme)};
}

Result<ScreenSettings> load_screen_settings(const Cli& cli) { return load_screen_settings(cli, config_file_path()); }

}  // namespace lanewatch
