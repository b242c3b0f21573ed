#include "platform/known_folders.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <system_error>

namespace lanewatch::platform {

std::optional<std::filesystem::path> roaming_config_dir() {
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(result) && folder != nullptr && *folder != L'\0') out = std::filesystem::path(folder);
    // Freed whether or not the call succeeded, as its contract asks.
    CoTaskMemFree(folder);
    return out;
}

std::filesystem::path temp_dir() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::filesystem::path dir;
    if (n > 0 && n <= MAX_PATH) {
        dir = std::filesystem::path(std::wstring(buffer, n));
    } else {
        std::error_code ec;
        dir = std::filesystem::temp_directory_path(ec);
        if (ec) dir.clear();
    }
    if (dir.empty()) return std::filesystem::path(L"C:\\Windows\\Temp");
    // "C:\Users\Björn\AppData\Local\Temp\" without its closing separator, as elsewhere.
    if (dir.has_relative_path() && !dir.has_filename()) dir = dir.parent_path();
    return dir;
}

const char* null_device() { return "NUL"; }

}  // namespace lanewatch::platform
