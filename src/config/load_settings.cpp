/*
 * Decides each setting from the command line or its variable, then the file, then a built-in
 * default, and records which one supplied it. trace_settings does the merging; load_settings keeps
 * the values for a normal start, and the sources serve the settings report. The region is
 * validated after the merge, so a traced region is still as the user wrote it.
 */
#include "config/load_settings.hpp"

#include "config/region.hpp"

namespace lanewatch {

namespace {

SettingSource from_cli(CliSource source) {
    return source == CliSource::Environment ? SettingSource::Environment : SettingSource::CommandLine;
}

// The command line's value, else the file's, else the default, noting which one won.
template <class T, class U>
T pick(const std::optional<T>& cli, CliSource cli_source, const std::optional<U>& file, T fallback,
       SettingSource& source) {
    // Any set value wins, even an empty string or false; an unset optional is what falls through
    // to the file.
    if (cli) {
        source = from_cli(cli_source);
        return *cli;
    }
    if (file) {
        source = SettingSource::File;
        return *file;
    }
    source = SettingSource::Default;
    return fallback;
}

}  // namespace

TracedSettings trace_settings(const Cli& cli, const FileConfig& file) {
    TracedSettings traced;
    Settings& s = traced.settings;
    SettingSources& from = traced.sources;
    s.url = pick(cli.url, cli.sources.url, file.url, std::string(DEFAULT_SERVICE_URL), from.url);
    s.region = pick(cli.region, cli.sources.region, file.region, std::string("NA1"), from.region);
    s.poll_interval =
        pick(cli.poll_interval, cli.sources.poll_interval, file.poll_interval, std::uint64_t{5}, from.poll_interval);
    s.debug_ocr = cli.debug_ocr;
    from.debug_ocr = cli.debug_ocr ? SettingSource::CommandLine : SettingSource::Default;
    // The flag can switch the check off but not on. Its absence therefore becomes unset rather
    // than true, which would override update_check = false in the file.
    const std::optional<bool> no_check = cli.no_update_check ? std::optional<bool>(false) : std::nullopt;
    s.update_check = pick(no_check, CliSource::CommandLine, file.update_check, true, from.update_check);
    s.history = pick(cli.history, cli.sources.history, file.history, true, from.history);
    s.match_panel = pick(std::optional<bool>{}, CliSource::CommandLine, file.match_panel, false, from.match_panel);
    return traced;
}

Settings merge_settings(const Cli& cli, const FileConfig& file) { return trace_settings(cli, file).settings; }

Result<Settings> load_settings(const Cli& cli, const std::optional<std::filesystem::path>& config_file) {
    FileConfig file;
    if (config_file) {
        auto read = read_file_config(*config_file);
        // A file that exists but cannot be read stops the start, even if the command line sets
        // everything.
        if (!read) return std::unexpected(std::move(read.error()));
        file = std::move(*read);
    }
    Settings settings = merge_settings(cli, file);
    // Since just the winning region is checked, a bad one in the file does no harm when --region
    // replaces it.
    auto region = normalize_region(settings.region);
    if (!region) return std::unexpected(std::move(region.error()));
    settings.region = std::move(*region);
    return settings;
}

Result<Settings> load_settings(const Cli& cli) { return load_settings(cli, config_file_path()); }

}  // namespace lanewatch
