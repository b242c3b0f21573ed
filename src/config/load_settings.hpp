#pragma once
#include <array>
#include <filesystem>
#include <optional>

#include "config/cli.hpp"
#include "config/setting_table.hpp"
#include "config/settings.hpp"
#include "support/error.hpp"

namespace lanewatch {

struct TracedSettings {
    Settings settings;  // the region as merged, not yet normalised
    std::array<SettingSource, SETTING_COUNT> sources{};  // by row of the table

    template <auto Field>
    SettingSource source_of() const {
        return sources[setting_row<Field>];
    }
};

// merge_settings, with the source of each field.
TracedSettings trace_settings(const Cli& cli, const SettingsLayer& file);

// Merges the command line, its environment fallbacks, the file and the defaults, field by
// field, without normalising.
Settings merge_settings(const Cli& cli, const SettingsLayer& file);

// The normal mode's settings: the configuration file at `config_file` (nothing: none). A file
// that is there but ignored as a whole says why in `Settings::file`. A value its row cannot
// normalise (an unknown region) is the error, with a cause that names where it was given.
Result<Settings> load_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file);

// The same, with the file at its usual place.
Result<Settings> load_settings(const Cli& cli);

// The settings of the screen's colours (color and theme), for the modes that take no other
// setting (the preview, the history): only those two must be valid.
struct ScreenSettings {
    std::string color;
    std::string theme;
};
Result<ScreenSettings> load_screen_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file);
Result<ScreenSettings> load_screen_settings(const Cli& cli);

}  // namespace lanewatch
