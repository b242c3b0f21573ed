#include "platform/known_folders.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <windows.h>

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;

// The system sets APPDATA and TEMP for every process from the same profile settings the known
// folders come from, so they are an independent account of where those folders are.
fs::path from_environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? fs::path(value) : fs::path();
}

// A known folder found: an existing absolute folder, the one the environment variable names.
void expect_the_folder_in(const std::optional<fs::path>& dir, const wchar_t* variable) {
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(dir->is_absolute());
    EXPECT_TRUE(fs::is_directory(*dir));
    const fs::path expected = from_environment(variable);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(fs::equivalent(*dir, expected));
}

TEST(KnownFolders, RoamingConfigDirIsTheRoamingAppDataFolder) { expect_the_folder_in(roaming_config_dir(), L"APPDATA"); }

TEST(KnownFolders, LocalDataDirIsTheLocalAppDataFolder) { expect_the_folder_in(local_data_dir(), L"LOCALAPPDATA"); }

TEST(KnownFolders, TempDirIsTheSystemsWithoutItsClosingSeparator) {
    const fs::path dir = temp_dir();
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(dir.has_filename());
    const fs::path expected = from_environment(L"TEMP");
    if (!expected.empty()) {
        EXPECT_TRUE(fs::equivalent(dir, expected));
    }
    EXPECT_STREQ(null_device(), "NUL");
    // The null device takes writes and is empty to read.
    std::FILE* sink = std::fopen(null_device(), "wb");
    ASSERT_NE(sink, nullptr);
    EXPECT_GE(std::fputs("discarded", sink), 0);
    std::fclose(sink);
}

// A TEMP longer than MAX_PATH (long paths enabled, a deep profile folder) is still the temporary
// directory, not a fallback.
TEST(KnownFolders, TempDirTakesATempLongerThanMaxPath) {
    fs::path dir = fs::temp_directory_path() / ("lanewatch-long-temp-" + std::to_string(GetCurrentProcessId()));
    const fs::path top = dir;
    while (dir.native().size() <= MAX_PATH + 20) dir /= std::wstring(60, L'd');
    std::error_code ec;
    fs::create_directories(dir, ec);
    ASSERT_FALSE(ec) << ec.message();
    wchar_t saved[32768];
    const DWORD saved_size = GetEnvironmentVariableW(L"TMP", saved, 32768);
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", dir.c_str()));
    const fs::path got = temp_dir();
    SetEnvironmentVariableW(L"TMP", saved_size > 0 ? saved : nullptr);
    fs::remove_all(top, ec);
    EXPECT_EQ(got, dir);
}

}  // namespace
}  // namespace lanewatch::platform
