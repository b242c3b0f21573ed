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

namespace {

// An environment variable of any length; empty when unset.
std::wstring environment(const wchar_t* name) {
    std::wstring value(MAX_PATH + 1, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (n < value.size()) {
            value.resize(n);
            return value;
        }
        value.resize(n);  // the size it needs, with the terminating null
    }
    return {};
}

// The full form of a path of any length; empty when there is none.
std::wstring full_path(const std::wstring& path) {
    std::wstring full(MAX_PATH + 1, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return {};
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
    return {};
}

}  // namespace

std::filesystem::path temp_dir() {
    // What GetTempPathW looks at, in its order; read here because it gives up on a value longer
    // than MAX_PATH (a deep profile folder on a system with long paths enabled).
    std::filesystem::path dir;
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        const std::wstring value = environment(name);
        if (value.empty()) continue;
        dir = std::filesystem::path(full_path(value));
        if (!dir.empty()) break;
    }
    if (dir.empty()) {
        wchar_t buffer[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
        if (n > 0 && n <= MAX_PATH) dir = std::filesystem::path(std::wstring(buffer, n));
    }
    if (dir.empty()) {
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
