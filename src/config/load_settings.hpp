#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "config/cli.hpp"
#include "config/file_config.hpp"
#include "config/settings.hpp"
#include "support/error.hpp"

namespace lanewatch {

// The summoner-data service used when nothing else names one.
inline constexpr const char* DEFAULT_SERVICE_URL = "https://summoners.lanewatch.gg";

// Where an effective setting came from.
enum class SettingSource : std::uint8_t { CommandLine, Environment, File, Default };

struct SettingSources {
    SettingSource url = SettingSource::Default;
    SettingSource region = SettingSource::Default;
    SettingSource poll_interval = SettingSource::Default;
    SettingSource debug_ocr = SettingSource::Default;
    SettingSource update_check = SettingSource::Default;
    SettingSource history = SettingSource::Default;
    SettingSource match_panel = SettingSource::Default;
};

struct TracedSettings {
    Settings settings;  // the region as merged, not yet normalised
    SettingSources sources;
};

// merge_settings, with the source of each field.
TracedSettings trace_settings(const Cli& cli, const FileConfig& file);

// Merges the command line (with its environment fallbacks), the file and the defaults, field
// by field, and normalises the region.
Settings merge_settings(const Cli& cli, const FileConfig& file);

// The normal mode's settings: the configuration file at `config_file` (nothing: none).
Result<Settings> load_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file);

// The same, with the file at its usual place.
Result<Settings> load_settings(const Cli& cli);

}  // namespace lanewatch
