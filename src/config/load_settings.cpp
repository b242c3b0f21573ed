#include "config/load_settings.hpp"

#include "config/region.hpp"

namespace lanewatch {

Settings merge_settings(const Cli& cli, const FileConfig& file) {
    Settings s;
    s.url = cli.url.value_or(file.url.value_or(DEFAULT_SERVICE_URL));
    s.region = cli.region.value_or(file.region.value_or("NA1"));
    s.poll_interval = cli.poll_interval.value_or(file.poll_interval.value_or(5));
    s.debug_ocr = cli.debug_ocr;
    s.update_check = cli.no_update_check ? false : file.update_check.value_or(true);
    s.history = cli.history.value_or(file.history.value_or(true));
    s.match_panel = file.match_panel.value_or(false);
    return s;
}

Result<Settings> load_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file) {
    FileConfig file;
    if (config_file) {
        auto read = read_file_config(*config_file);
        if (!read) return std::unexpected(std::move(read.error()));
        file = std::move(*read);
    }
    Settings settings = merge_settings(cli, file);
    auto region = normalize_region(settings.region);
    if (!region) return std::unexpected(std::move(region.error()));
    settings.region = std::move(*region);
    return settings;
}

Result<Settings> load_settings(const Cli& cli) { return load_settings(cli, config_file_path()); }

}  // namespace lanewatch
