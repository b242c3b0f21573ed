#include "update/update.hpp"

#include <chrono>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/self_exe.hpp"
#include "update/release_server.hpp"

namespace lanewatch {
namespace update {

PlatformTarget this_platform() {
    const std::string os = platform::os_word();
    return PlatformTarget{os + "-x86_64", os, "x86_64", std::string("lanewatch") + platform::exe_suffix()};
}

UpdateConfig UpdateConfig::defaults() {
    UpdateConfig config;
    config.base_url = update_base_url();
    config.default_url = DEFAULT_UPDATE_BASE_URL;
    config.platform = this_platform();
    return config;
}

std::filesystem::path download_path(const std::filesystem::path& exe) {
    auto p = exe;
    p += ".download";
    return p;
}
std::filesystem::path unpacked_path(const std::filesystem::path& exe) {
    auto p = exe;
    p += ".new";
    return p;
}
std::filesystem::path aside_path(const std::filesystem::path& exe, int attempt) {
    auto p = exe;
    p += attempt == 0 ? std::string(".old") : ".old." + std::to_string(attempt);
    return p;
}

std::filesystem::path free_aside_path(const std::filesystem::path& exe) {
    for (int i = 0; i < ASIDE_ATTEMPTS; ++i) {
        std::error_code ec;
        const auto p = aside_path(exe, i);
        std::filesystem::remove(p, ec);
        if (!std::filesystem::exists(p, ec) && !ec) return p;
    }
    return aside_path(exe, ASIDE_ATTEMPTS - 1);
}

void remove_update_leftovers(const std::filesystem::path& exe) {
    std::error_code ec;
    // Fails while the old program still runs (Windows); a later start tries again.
    for (int i = 0; i < ASIDE_ATTEMPTS; ++i) std::filesystem::remove(aside_path(exe, i), ec);
    // A download still being written by another update run is younger than this.
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& path : {download_path(exe), unpacked_path(exe)}) {
        const auto written = std::filesystem::last_write_time(path, ec);
        if (!ec && now - written > std::chrono::minutes(10)) std::filesystem::remove(path, ec);
    }
}

}  // namespace update

std::expected<void, std::string> install_latest_release() {
    return update::install_latest_release(update::UpdateConfig::defaults(), std::cin, std::cout,
                                          platform::stdout_is_terminal());
}

std::optional<std::string> check_latest_release() {
    return update::check_latest_release(update::UpdateConfig::defaults());
}

void remove_update_leftovers() {
    if (auto exe = platform::running_exe_path()) update::remove_update_leftovers(*exe);
}

}  // namespace lanewatch
