#include "platform/file_paths.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;

// User names as players have them: Latin with diacritics, Cyrillic, CJK.
const std::string kNames[] = {"Bj\xc3\xb6rn", "\xd0\xae\xd1\x80\xd0\xb8\xd0\xb9", "\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99"};

class NonAsciiFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per run: the test cases run in parallel processes.
        std::random_device random;
        base_ = fs::temp_directory_path() / ("lanewatch-paths-" + std::to_string(random()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(base_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    fs::path base_;
};

TEST_F(NonAsciiFolder, Utf8TextNamesThePathAndFilesOpenThroughIt) {
    for (const std::string& name : kNames) {
        const fs::path dir = base_ / path_from_utf8(name);
        ASSERT_TRUE(fs::create_directories(dir)) << name;
        // The UTF-8 spelling survives the round trip through the native form.
        EXPECT_EQ(path_to_utf8(dir.filename()), name);
        EXPECT_EQ(path_from_utf8(path_to_utf8(dir)), dir) << name;

        const fs::path file = dir / "config.toml";
        std::FILE* out = open_file(file, "wb");
        ASSERT_NE(out, nullptr) << name;
        std::fputs("region = \"euw\"\n", out);
        std::fclose(out);
        EXPECT_TRUE(fs::exists(file)) << name;

        std::FILE* in = open_file(file, "rb");
        ASSERT_NE(in, nullptr) << name;
        char buffer[64] = {};
        EXPECT_EQ(std::fread(buffer, 1, sizeof buffer - 1, in), 15u) << name;
        std::fclose(in);
    }
}

TEST_F(NonAsciiFolder, CLibrarySpellingOpensTheSameFile) {
    for (const std::string& name : kNames) {
        const fs::path dir = base_ / path_from_utf8(name);
        fs::create_directories(dir);
        std::FILE* out = open_file(dir / "eng.traineddata", "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("data", out);
        std::fclose(out);

        // What a library that takes char* paths is handed must open with plain fopen.
        const auto spelled = c_library_path(dir);
        ASSERT_TRUE(spelled.has_value()) << name;
        const std::string file = *spelled + static_cast<char>(fs::path::preferred_separator) + "eng.traineddata";
        std::FILE* in = std::fopen(file.c_str(), "rb");
        EXPECT_NE(in, nullptr) << name << " spelled as " << *spelled;
        if (in) std::fclose(in);
    }
}

TEST(FilePaths, OpenFileReportsAMissingFile) {
    errno = 0;
    EXPECT_EQ(open_file(fs::temp_directory_path() / path_from_utf8("lanewatch-no-such-\xc3\xa9/x"), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace lanewatch::platform
