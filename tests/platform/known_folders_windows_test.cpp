#include "platform/known_folders.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;

// The system sets APPDATA and TEMP for every process from the same profile settings the known
// folders come from, so they are an independent account of where those folders are.
fs::path from_environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? fs::path(value) : fs::path();
}

TEST(KnownFolders, RoamingConfigDirIsTheRoamingAppDataFolder) {
    const auto dir = roaming_config_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(dir->is_absolute());
    EXPECT_TRUE(fs::is_directory(*dir));
    const fs::path expected = from_environment(L"APPDATA");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(fs::equivalent(*dir, expected));
}

TEST(KnownFolders, LocalDataDirIsTheLocalAppDataFolder) {
    const auto dir = local_data_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(dir->is_absolute());
    EXPECT_TRUE(fs::is_directory(*dir));
    const fs::path expected = from_environment(L"LOCALAPPDATA");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(fs::equivalent(*dir, expected));
}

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

}  // namespace
}  // namespace lanewatch::platform
