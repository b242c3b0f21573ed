#pragma once
// Copies that a package manager installed are upgraded by it: a self-update would leave the
// manager's record naming a version that is no longer there, and its next upgrade would
// fight ours. Such a copy is told by where it lives.

#include <cstdint>
#include <optional>
#include <string_view>

namespace lanewatch::update {

enum class PackageManager : std::uint8_t { Winget, Scoop };

// The manager whose folders hold the executable at `exe_path` (a full path, `\` or `/`
// separators, any case), or nothing:
//   winget: "…\WinGet\Packages\<package>\…\<file>" (per user under %LOCALAPPDATA%\Microsoft,
//           per machine under %ProgramFiles%) or its command link "…\WinGet\Links\<file>";
//   scoop:  "…\scoop\apps\<app>\<version or current>\…\<file>" (per user or global).
// A scoop root moved elsewhere with the SCOOP variable is not recognised.
std::optional<PackageManager> installing_package_manager(std::string_view exe_path);

// What to do instead: "installed with winget: run winget upgrade lanewatch" or
// "installed with scoop: run scoop update lanewatch".
std::string_view upgrade_advice(PackageManager manager);

// installing_package_manager for the running executable; nothing when its path is unknown.
std::optional<PackageManager> running_package_manager();

}  // namespace lanewatch::update
