#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.hpp"

namespace lanewatch::platform {

std::optional<std::filesystem::path> local_data_dir() {
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(result) && folder != nullptr && *folder != L'\0') out = std::filesystem::path(folder);
    // Freed whether or not the call succeeded, as its contract asks.
    CoTaskMemFree(folder);
    return out;
}

}  // namespace lanewatch::platform
