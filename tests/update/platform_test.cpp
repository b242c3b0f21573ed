// The operating-system side of an update, on this system (also under wine): files made for
// one run and held by it, the swap of the held file, and the trial run of a new program.

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/run_program.hpp"
#include "platform/self_exe.hpp"
#include "platform/sha256.hpp"
#include "testkit/scratch.hpp"
#ifdef _WIN32
#include "platform/windows/file_io.hpp"
#endif

namespace lanewatch::platform {
namespace {

struct Scratch {
    std::filesystem::path dir = testkit::make_temp_dir("lanewatch-update-platform");
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    const std::filesystem::path& path() const { return dir; }
};

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string stub_bytes() { return read(std::filesystem::path(LANEWATCH_STUB_PROGRAM)); }

std::filesystem::path stub_copy(const std::filesystem::path& dir, const std::string& trailer) {
    const auto path = dir / (std::string("stub") + exe_suffix());
    std::ofstream(path, std::ios::binary) << stub_bytes() << trailer;
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
}

NewFile finished(const std::filesystem::path& dir, const std::string& stem, const std::string& bytes) {
    auto file = NewFile::create_unique(dir, stem);
    EXPECT_TRUE(file);
    EXPECT_TRUE(file->write(std::string_view(bytes)));
    EXPECT_TRUE(file->finish());
    return std::move(*file);
}

TEST(RunProgram, ReadsWhatTheProgramPrintsWithinItsLimit) {
    Scratch dir;
    const auto limit = std::chrono::milliseconds(3000);
    auto version = run_program(stub_copy(dir.path(), "\n#version=1.4.0\n"), {"--version"}, dir.path(), limit);
    ASSERT_TRUE(version) << version.error().message();
    EXPECT_TRUE(version->exited);
    EXPECT_EQ(version->exit_code, 0);
    EXPECT_EQ(version->output.substr(0, version->output.find_first_of("\r\n")), "lanewatch 1.4.0");

    // It runs in the folder it is given.
    const auto sub = dir.path() / "where";
    std::filesystem::create_directory(sub);
    auto cwd = run_program(stub_copy(dir.path(), "\n#cwd\n"), {"--version"}, sub, limit);
    ASSERT_TRUE(cwd);
    EXPECT_NE(cwd->output.find("where"), std::string::npos) << cwd->output;

    auto crash = run_program(stub_copy(dir.path(), "\n#crash\n"), {"--version"}, dir.path(), limit);
    ASSERT_TRUE(crash);
    EXPECT_FALSE(crash->timed_out);
    EXPECT_FALSE(crash->exited && crash->exit_code == 0);

    const auto start = std::chrono::steady_clock::now();
    auto hang = run_program(stub_copy(dir.path(), "\n#hang\n"), {"--version"}, dir.path(), std::chrono::milliseconds(1500));
    ASSERT_TRUE(hang);
    EXPECT_TRUE(hang->timed_out);
    EXPECT_FALSE(hang->exited);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    EXPECT_FALSE(run_program(dir.path() / "missing", {"--version"}, dir.path(), limit));
}

// The published test vectors, given whole or in pieces; the hasher is spent by its digest.
TEST(Sha256, GivesTheKnownDigestsInLowerCaseHex) {
    struct Case {
        std::vector<std::string_view> pieces;
        const char* hex;
    };
    const Case cases[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {{"abc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {{"abcdbcdecdefdefgefghfghighijhijki", "", "jkljklmklmnlmnomnopnopq"},
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) {
        auto hasher = Sha256::create();
        ASSERT_TRUE(hasher);
        for (std::string_view piece : c.pieces) hasher->update(piece);
        EXPECT_EQ(hasher->hex_digest(), c.hex);
        EXPECT_EQ(hasher->hex_digest(), "");
    }
}

TEST(NewFile, EachRunHasFilesOfItsOwnThatNoCleanUpRemovesWhileHeld) {
    Scratch dir;
    std::set<std::string> names;
    {
        auto a = NewFile::create_unique(dir.path(), "lanewatch.download");
        auto b = NewFile::create_unique(dir.path(), "lanewatch.download");
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_NE(a->path(), b->path());
        for (const auto* f : {&*a, &*b}) {
            const std::string name = f->path().filename().string();
            EXPECT_TRUE(name.starts_with("lanewatch.download-")) << name;
            const std::string suffix = name.substr(name.find('-') + 1);
            EXPECT_EQ(suffix.size(), 12u) << name;
            EXPECT_EQ(suffix.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
            names.insert(name);
        }
        ASSERT_TRUE(a->write(std::string_view("abc")));
        // Held while written and after: a clean-up leaves both alone.
        EXPECT_FALSE(remove_if_not_held(a->path()));
        ASSERT_TRUE(a->finish());
        EXPECT_FALSE(remove_if_not_held(a->path()));
        EXPECT_FALSE(remove_if_not_held(b->path()));
        char buffer[8] = {};
        auto n = a->read_at(1, std::span(buffer));
        ASSERT_TRUE(n);
        EXPECT_EQ(std::string(buffer, *n), "bc");
        a->keep();  // as if renamed away; b is removed by its own end
    }
    // Once its run has ended (however: the file left behind is what a killed run leaves),
    // a file is removed at once.
    ASSERT_EQ(names.size(), 2u);
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++left;
        EXPECT_TRUE(remove_if_not_held(e.path()));
    }
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(SwapExecutable, InstallsTheVeryFileHeld) {
    Scratch dir;
    const auto exe = dir.path() / (std::string("lanewatch") + exe_suffix());
    std::ofstream(exe, std::ios::binary) << "old program";
    std::filesystem::permissions(exe, std::filesystem::perms(0755));
    auto aside = exe;
    aside += ".old";
    NewFile replacement = finished(dir.path(), "lanewatch.new", "new program");
    const auto new_path = replacement.path();
    auto swapped = swap_executable(exe, replacement, aside);
    ASSERT_TRUE(swapped) << swapped.error().report();
    EXPECT_EQ(read(exe), "new program");
    EXPECT_FALSE(std::filesystem::exists(new_path));
    EXPECT_EQ(std::filesystem::exists(aside), swap_leaves_aside_file());
}

#ifdef _WIN32
HANDLE open_shared(const std::filesystem::path& path, DWORD share) {
    return ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A virus scanner opens new files sharing reading and writing, not deletion. Once the file
// is finished and held, such an open fails, so nothing can keep it from being moved; one
// that does share deletion does not stand in the rename's way. The running program is
// moved aside only when the new one is sure to follow.
TEST(SwapExecutable, AScannerCannotLeaveThePathWithoutAProgram) {
    Scratch dir;
    const auto exe = dir.path() / "lanewatch.exe";
    const auto aside = dir.path() / "lanewatch.exe.old";
    std::ofstream(exe, std::ios::binary) << "old program";
    NewFile replacement = finished(dir.path(), "lanewatch.exe.new", "new program");

    HANDLE scanner = open_shared(replacement.path(), FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(scanner, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (scanner != INVALID_HANDLE_VALUE) ::CloseHandle(scanner);

    HANDLE polite = open_shared(replacement.path(), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(polite, INVALID_HANDLE_VALUE);
    auto swapped = swap_executable(exe, replacement, aside);
    ::CloseHandle(polite);
    ASSERT_TRUE(swapped) << swapped.error().report();
    EXPECT_EQ(read(exe), "new program");
    EXPECT_EQ(read(aside), "old program");
}

// A scanner that has the new file open as it is finished: taking it back waits up to two
// seconds and then fails, before anything else moved, and the file is not installed.
TEST(SwapExecutable, AFileAScannerHoldsIsNeverInstalled) {
    Scratch dir;
    const auto exe = dir.path() / "lanewatch.exe";
    std::ofstream(exe, std::ios::binary) << "old program";
    auto file = NewFile::create_unique(dir.path(), "lanewatch.exe.new");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(std::string_view("new program")));
    // It cannot be opened while written; the scanner takes it the moment it can.
    HANDLE scanner = INVALID_HANDLE_VALUE;
    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        while (scanner == INVALID_HANDLE_VALUE && !finished) {
            scanner = open_shared(file->path(), FILE_SHARE_READ | FILE_SHARE_WRITE);
        }
    });
    ::Sleep(50);
    const auto start = std::chrono::steady_clock::now();
    auto done = file->finish();
    finished = true;
    watcher.join();
    if (scanner != INVALID_HANDLE_VALUE) {
        // The scanner won the race: the file stays its until it lets go, past the retries.
        EXPECT_FALSE(done);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        ::CloseHandle(scanner);
    } else {
        EXPECT_TRUE(done);
    }
    EXPECT_EQ(read(exe), "old program");
}

// The calls the update's files make, failing as a full or failing disk, or a locked file,
// makes them fail: whatever step fails, the running program is where it was, or, when even
// putting it back failed, the failure says it was left aside.
namespace faults {
int moves = 0;  // moves made so far; the one numbered `failing_move` fails
int failing_move = -1;
BOOL WINAPI write_full(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
BOOL WINAPI flush_fails(HANDLE) {
    ::SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}
BOOL WINAPI rename_denied(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
    if (kind != FileRenameInfo) return ::SetFileInformationByHandle(file, kind, info, size);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
BOOL WINAPI move_counted(LPCWSTR from, LPCWSTR to, DWORD flags) {
    if (moves++ == failing_move) {
        ::SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return ::MoveFileExW(from, to, flags);
}
}  // namespace faults

TEST(FileFaults, TheNewProgramsWriteAndFlushFailWithTheSystemsWord) {
    struct Restore {
        ~Restore() { windows::file_calls() = windows::system_file_calls(); }
    } restore;
    Scratch dir;
    {
        auto file = NewFile::create_unique(dir.path(), "lanewatch.exe.download");
        ASSERT_TRUE(file);
        windows::file_calls().write = faults::write_full;
        auto written = file->write(std::string_view("new program"));
        windows::file_calls() = windows::system_file_calls();
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message(), "No space left on device");
    }
    {
        auto file = NewFile::create_unique(dir.path(), "lanewatch.exe.new");
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->write(std::string_view("new program")));
        windows::file_calls().flush = faults::flush_fails;
        auto finished = file->finish();
        windows::file_calls() = windows::system_file_calls();
        ASSERT_FALSE(finished);
        EXPECT_FALSE(finished.error().message().empty());
        EXPECT_FALSE(finished.error().is(FileFailure::PermissionDenied));
    }
    // Nothing of either is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(FileFaults, AFailedSwapLeavesTheRunningProgramOrSaysWhereItIs) {
    struct Case {
        const char* name;
        void (*inject)(windows::FileCalls&);
        int failing_move;  // 0: moving the running program aside, 1: putting it back
        const char* step;
        bool denied;
        bool left_aside;
    };
    const Case cases[] = {
        {"moving the running program aside", [](windows::FileCalls& c) { c.move = faults::move_counted; }, 0,
         "moving the running executable aside", false, false},
        {"renaming the new program into place",
         [](windows::FileCalls& c) {
             c.move = faults::move_counted;
             c.set_information = faults::rename_denied;
         },
         -1, "moving the new executable into place", true, false},
        {"renaming it into place and putting the old one back",
         [](windows::FileCalls& c) {
             c.move = faults::move_counted;
             c.set_information = faults::rename_denied;
         },
         1, "moving the new executable into place", false, true},
    };
    struct Restore {
        ~Restore() { windows::file_calls() = windows::system_file_calls(); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch dir;
        const auto exe = dir.path() / "lanewatch.exe";
        const auto aside = dir.path() / "lanewatch.exe.old";
        std::ofstream(exe, std::ios::binary) << "old program";
        std::filesystem::path new_path;
        {
            NewFile replacement = finished(dir.path(), "lanewatch.exe.new", "new program");
            new_path = replacement.path();
            faults::moves = 0;
            faults::failing_move = c.failing_move;
            c.inject(windows::file_calls());
            auto swapped = swap_executable(exe, replacement, aside);
            windows::file_calls() = windows::system_file_calls();
            ASSERT_FALSE(swapped);
            EXPECT_EQ(swapped.error().message(), c.step);
            ASSERT_EQ(swapped.error().causes().size(), 1u);
            EXPECT_EQ(swapped.error().is(FileFailure::PermissionDenied), c.denied);
            EXPECT_EQ(swapped.error().is(FileFailure::OriginalAside), c.left_aside);
        }
        EXPECT_EQ(read(c.left_aside ? aside : exe), "old program");
        EXPECT_EQ(std::filesystem::exists(exe), !c.left_aside);
        EXPECT_FALSE(std::filesystem::exists(new_path)) << "the new program is removed";
    }
}
#endif

}  // namespace
}  // namespace lanewatch::platform
