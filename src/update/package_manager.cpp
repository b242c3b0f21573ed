#include "update/package_manager.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/self_exe.hpp"
#include "update/failure.hpp"

namespace lanewatch::update {
namespace {

// The path's folder and file names, lower case (ASCII: the names looked for are ASCII).
std::vector<std::string> segments(std::string_view path) {
    std::vector<std::string> names;
    std::string name;
    for (const char c : path) {
        if (c == '\\' || c == '/') {
            if (!name.empty()) names.push_back(std::move(name));
            name.clear();
        } else {
            name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
}

// How many names follow the last place where `first` and then `second` stand, or nothing.
std::optional<std::size_t> names_after(const std::vector<std::string>& names, std::string_view first,
                                       std::string_view second) {
    for (std::size_t i = names.size(); i >= 2; --i) {
        if (names[i - 2] == first && names[i - 1] == second) return names.size() - i;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PackageManager> installing_package_manager(std::string_view exe_path) {
    const auto names = segments(exe_path);
    // A package's own folder and the file in it; a link sits right in the links folder.
    const auto in_package = names_after(names, "winget", "packages");
    const auto in_links = names_after(names, "winget", "links");
    if ((in_package && *in_package >= 2) || (in_links && *in_links == 1)) return PackageManager::Winget;
    // The app's folder, its version (or "current") folder and the file.
    const auto in_apps = names_after(names, "scoop", "apps");
    if (in_apps && *in_apps >= 3) return PackageManager::Scoop;
    return std::nullopt;
}

std::string_view upgrade_advice(PackageManager manager) {
    switch (manager) {
        case PackageManager::Winget: return "installed with winget: run winget upgrade lanewatch";
        case PackageManager::Scoop: return "installed with scoop: run scoop update lanewatch";
    }
    return {};
}

std::optional<PackageManager> running_package_manager() {
    auto exe = platform::running_exe_path();
    if (!exe) return std::nullopt;
    return installing_package_manager(path_text(*exe));
}

}  // namespace lanewatch::update
