#include "platform/file_paths.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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
        const fs::path dir = base_ / path_from_utf8(name).value();
        ASSERT_TRUE(fs::create_directories(dir)) << name;
        // The UTF-8 spelling survives the round trip through the native form.
        EXPECT_EQ(path_to_utf8(dir.filename()), name);
        EXPECT_EQ(path_display(dir.filename()), name);
        EXPECT_EQ(path_from_utf8(path_to_utf8(dir).value()), dir) << name;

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
        const fs::path dir = base_ / path_from_utf8(name).value();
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
    EXPECT_EQ(open_file(fs::temp_directory_path() / path_from_utf8("lanewatch-no-such-\xc3\xa9/x").value(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

// A name that is not text never throws: it converts where the system can hold it, and is the
// error "not a valid file name: …" (what cannot be shown as U+FFFD) where it cannot.
TEST(FilePaths, NamesThatAreNotTextAreErrorsOrKeptNeverExceptions) {
    const std::string shown = "not a valid file name: \xef\xbf\xbd.json";
#ifdef _WIN32
    // Bytes that are not UTF-8 name nothing; a lone surrogate (an NTFS name) is kept both ways.
    for (const char* bad : {"\xff.json", "\xc0\xaf.json", "\xe2\x82.json", "\xf4\x90\x80\x80.json"}) {
        const auto path = path_from_utf8(bad);
        ASSERT_FALSE(path.has_value()) << bad;
        EXPECT_EQ(path.error().message().rfind("not a valid file name: ", 0), 0u);
    }
    EXPECT_EQ(path_from_utf8("\xff.json").error().message(), shown);
    const auto lone = path_from_utf8("\xed\xa0\x80.json");
    ASSERT_TRUE(lone.has_value());
    EXPECT_EQ(lone->native(), std::wstring(L"\xD800.json"));
    const fs::path surrogate(std::wstring(L"\xDC00.json"));
#else
    // File names are bytes: any but NUL name a file, and only valid UTF-8 is text.
    EXPECT_FALSE(path_from_utf8(std::string_view("a\0b", 3)).has_value());
    const auto bytes = path_from_utf8("\xff.json");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->native(), "\xff.json");
    const fs::path surrogate("\xff.json");  // what a file name may hold here and UTF-8 cannot
#endif
    const auto text = path_to_utf8(surrogate);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(), shown);
    EXPECT_EQ(path_display(surrogate), "\xef\xbf\xbd.json");
}

#ifdef _WIN32
// Started as a child by CommandLineArgumentsAreReadAsUtf16: writes the arguments it was started
// with to standard output as UTF-8 hex, one per line, and ends before any test runs.
const bool g_arguments_probe = [] {
    if (GetEnvironmentVariableW(L"LANEWATCH_ARGUMENTS_PROBE", nullptr, 0) == 0) return false;
    char* argv[] = {nullptr};
    for (const std::string& arg : command_line_arguments(0, argv)) {
        for (unsigned char c : arg) std::printf("%02x", c);
        std::printf("\n");
    }
    std::fflush(stdout);
    std::_Exit(0);
}();

// The command line is read as UTF-16, whatever the ANSI code page: a name outside it, and a
// lone surrogate (which an NTFS name may hold), arrive whole.
TEST(FilePaths, CommandLineArgumentsAreReadAsUtf16) {
    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    ASSERT_GT(length, 0u);
    std::wstring command = L"\"" + std::wstring(self, length) +
                           L"\" \x0416\x0443\x043a.json \xD800x.json";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(L"LANEWATCH_ARGUMENTS_PROBE", L"1");
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"LANEWATCH_ARGUMENTS_PROBE", nullptr);
    CloseHandle(write_end);
    ASSERT_TRUE(started);
    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i)
            if (buffer[i] != '\r') output += buffer[i];  // the child's standard output is in text mode
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    // "Жук.json" in UTF-8, then U+D800 spelled as three bytes as path_from_utf8 takes it.
    const std::string cyrillic = "d096d183d0ba2e6a736f6e";
    const std::string lone = "eda080782e6a736f6e";
    EXPECT_EQ(status, 0u);
    EXPECT_NE(output.find("\n" + cyrillic + "\n" + lone + "\n"), std::string::npos) << output;
    const auto path = path_from_utf8("\xed\xa0\x80x.json");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->native(), std::wstring(L"\xD800x.json"));
}
#else
TEST(FilePaths, CommandLineArgumentsAreArgvAsItIs) {
    char program[] = "lanewatch";
    char option[] = "--preview";
    char name[] = "Bj\xc3\xb6rn.json";
    char* argv[] = {program, option, name, nullptr};
    EXPECT_EQ(command_line_arguments(3, argv), (std::vector<std::string>{"lanewatch", "--preview", "Bj\xc3\xb6rn.json"}));
}
#endif

}  // namespace
}  // namespace lanewatch::platform
