#pragma once
// Per-user folders the program reads and writes.

#include <filesystem>
#include <optional>

namespace lanewatch::platform {

// The user's roaming application-data folder: RoamingAppData on Windows; elsewhere
// $XDG_CONFIG_HOME when set to an absolute path, else ~/.config. Nothing when it cannot
// be determined.
std::optional<std::filesystem::path> roaming_config_dir();

// The user's local (not roaming) application-data folder, for data kept on this machine:
// LocalAppData on Windows; elsewhere $XDG_DATA_HOME when set to an absolute path, else
// ~/.local/share. Nothing when it cannot be determined.
std::optional<std::filesystem::path> local_data_dir();

// The operating system's temporary directory (TMPDIR / GetTempPath, else /tmp).
std::filesystem::path temp_dir();

// The null device ("NUL" on Windows, "/dev/null" elsewhere).
const char* null_device();

}  // namespace lanewatch::platform
