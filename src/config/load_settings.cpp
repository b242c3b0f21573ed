#include "config/load_settings.hpp"

#include "config/file_config.hpp"

namespace lanewatch {

TracedSettings trace_settings(const Cli& cli, const SettingsLayer& file) {
    TracedSettings traced;
    const std::array<std::pair<const SettingsLayer*, SettingSource>, 3> layers{{
        {&cli.command_line, SettingSource::CommandLine},
        {&cli.environment, SettingSource::Environment},
        {&file, SettingSource::File},
    }};
    for (std::size_t i = 0; i < SETTING_COUNT; ++i) {
        traced.sources[i] = SettingSource::Default;  // the member's initialiser stays
        for (const auto& [layer, source] : layers) {
            const std::optional<SettingValue>& value = (*layer)[i];
            if (!value) continue;
            std::visit([&]<class T>(T Settings::*field) { traced.settings.*field = std::get<T>(*value); },
                       SETTINGS[i].field);
            traced.sources[i] = source;
            break;
        }
    }
    return traced;
}

Settings merge_settings(const Cli& cli, const SettingsLayer& file) { return trace_settings(cli, file).settings; }

Result<Settings> normalize_settings(Settings settings) {
    for (const SettingRow& row : SETTINGS) {
        if (!row.normalize) continue;
        auto* field = std::get_if<std::string Settings::*>(&row.field);
        if (!field) continue;
        auto normal = row.normalize(settings.**field);
        if (!normal) return std::unexpected(std::move(normal.error()));
        settings.**field = std::move(*normal);
    }
    return settings;
}

Result<Settings> load_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file) {
    FileDiagnosis file;
    if (config_file) {
        auto text = read_file_config_text(*config_file);
        if (!text) return std::unexpected(std::move(text.error()));
        if (*text) file = diagnose_file_config(**text);
    }
    auto settings = normalize_settings(merge_settings(cli, file.config));
    if (!settings) return settings;
    settings->file.path = config_file;
    if (!file.problems.empty()) settings->file.ignored = file.problems.front();
    return settings;
}

Result<Settings> load_settings(const Cli& cli) { return load_settings(cli, config_file_path()); }

}  // namespace lanewatch
