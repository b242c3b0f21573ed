/*
 * Supplies the default settings of an update run, and names, frees and clears the files an update
 * leaves beside the executable. The functions without parameters at the end are the program's
 * entry points: they fill in the defaults or the running executable's path and hand over to their
 * namesakes in the inner namespace. Cleaning recognises files by the same name helpers, so a
 * changed name leaves files under the old one behind.
 */
#include "update/update.hpp"

#include <chrono>
#include <iostream>
#include <string>
#include <system_error>

#include "platform/self_exe.hpp"
#include "update/failure.hpp"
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
    config.trusted_keys = embedded_release_keys();
    return config;
}

std::string download_stem(const std::filesystem::path& exe) { return path_text(exe.filename()) + ".download"; }
std::string unpacked_stem(const std::filesystem::path& exe) { return path_text(exe.filename()) + ".new"; }
std::filesystem::path aside_path(const std::filesystem::path& exe, int attempt) {
    auto p = exe;
    // Appends to the whole name: "lanewatch.exe" gives "lanewatch.exe.old", and attempt 3 gives
    // "lanewatch.exe.old.3".
    p += attempt == 0 ? std::string(".old") : ".old." + std::to_string(attempt);
    return p;
}

std::filesystem::path free_aside_path(const std::filesystem::path& exe) {
    for (int i = 0; i < ASIDE_ATTEMPTS; ++i) {
        std::error_code ec;
        const auto p = aside_path(exe, i);
        std::filesystem::remove(p, ec);
        // The removal's own error does not matter, as exists overwrites `ec`. A name whose state
        // cannot be read is not taken as free.
        if (!std::filesystem::exists(p, ec) && !ec) return p;
    }
    return aside_path(exe, ASIDE_ATTEMPTS - 1);
}

void remove_update_leftovers(const std::filesystem::path& exe) {
    std::error_code ec;
    // Fails while the old program still runs (Windows); a later start tries again.
    if (platform::swap_leaves_aside_file()) {
        for (int i = 0; i < ASIDE_ATTEMPTS; ++i) std::filesystem::remove(aside_path(exe, i), ec);
    }
    // "<stem>" itself (from an older version) or "<stem>-…": held while a run is alive.
    const std::string stems[] = {download_stem(exe), unpacked_stem(exe)};
    const auto dir = exe.parent_path();
    // Opening resets `ec`, so a failed removal above does not stop the scan, while an unreadable
    // directory ends it quietly. A bare file name has an empty parent, meaning the current
    // directory.
    std::filesystem::directory_iterator it(dir.empty() ? std::filesystem::path(".") : dir, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = path_text(it->path().filename());
        for (const auto& stem : stems) {
            // Once equality has failed, a name starting with the stem is longer than it, so the
            // index is in range. The '-' keeps "lanewatch.newer" from matching "lanewatch.new".
            if (name == stem || (name.starts_with(stem) && name[stem.size()] == '-')) {
                platform::remove_if_not_held(it->path());
            }
        }
    }
}

}  // namespace update

Result<void> install_latest_release() {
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
