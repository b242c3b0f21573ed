/*
 * Picks the folder for data kept on this machine from XDG_DATA_HOME, then HOME, then the password
 * database. The first usable answer wins, and the folder is not checked for existence.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/known_folders.hpp"

namespace lanewatch::platform {

std::optional<std::filesystem::path> local_data_dir() {
    // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share";
    }
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || *found->pw_dir == '\0') {
        return std::nullopt;
    }
    // pw_dir points into buf, so the path has to take its own copy before buf goes away on return.
    return std::filesystem::path(found->pw_dir) / ".local" / "share";
}

}  // namespace lanewatch::platform
