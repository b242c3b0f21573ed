// A full or failing disk at each step of a save and of an append, through the table of calls
// the Windows file facilities make: whatever fails, nothing already on the disk is damaged and
// no torn bytes or temporary files stay behind.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/append_file.hpp"
#include "platform/atomic_file.hpp"
#include "platform/windows/file_io.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;
using testkit::read_all;
using testkit::ScratchDir;
using windows::FileCalls;
using windows::file_calls;

// file_calls() is one table shared by the whole program. The destructor also runs when a failing
// ASSERT leaves the test early, so an injected fault cannot reach the next case or test.
struct RestoreCalls {
    ~RestoreCalls() { file_calls() = windows::system_file_calls(); }
};

// Takes half of what it is given, then finds the disk full: the torn write a real full disk makes.
BOOL WINAPI half_then_full(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED at) {
    // Remembers between calls which half is due. The failing call clears it, so the next case
    // starts with a torn write again. A call given 1001 bytes writes 500 and the following one
    // fails; a single byte fails at once, since half of it would be nothing.
    static bool wrote_half = false;
    if (!wrote_half && size > 1) {
        wrote_half = true;
        // Reports success with a short count, so the caller has to look at written and ask again
        // for the rest.
        return WriteFile(file, data, size / 2, written, at);
    }
    wrote_half = false;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
// Fails after the write has gone through, so here a complete line has to be taken back, not a torn
// one.
BOOL WINAPI flush_fails(HANDLE) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}
// Uses a code of its own, so its text can be told from that of the write that failed before it.
BOOL WINAPI cut_fails(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) {
    SetLastError(ERROR_WRITE_PROTECT);
    return FALSE;
}
BOOL WINAPI move_fails(LPCWSTR, LPCWSTR, DWORD) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
BOOL WINAPI close_fails(HANDLE handle) {
    // The handle is really closed, since an open one would leak and could keep the file from being
    // deleted. The error is set afterwards because CloseHandle may change it.
    CloseHandle(handle);
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
}

// Windows words its messages in the system's language, so the expected text is made from the code
// at run time.
std::string text_of(DWORD code) { return windows::os_error(code).error().message(); }

TEST(FileFaults, AFailedAppendLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        void (*inject)(FileCalls&);
        DWORD code;
        bool cut_back;
    };
    const Case cases[] = {
        {"the disk fills during the write", [](FileCalls& c) { c.write = half_then_full; }, ERROR_DISK_FULL, true},
        {"the flush fails", [](FileCalls& c) { c.flush = flush_fails; }, ERROR_WRITE_FAULT, true},
        {"the write fails and so does the cut back",
         [](FileCalls& c) {
             c.write = half_then_full;
             c.set_information = cut_fails;
         },
         ERROR_DISK_FULL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path path = dir.path() / "history.jsonl";
        const std::string before = "{\"format\":1}\n";
        {
            // The block closes this file, and with it the lock, before the same path is opened
            // again with no waiting time.
            auto file = AppendFile::open_locked(path, std::chrono::milliseconds(0));
            ASSERT_TRUE(file && *file);
            ASSERT_TRUE((*file)->append(before));
        }
        RestoreCalls restore;
        auto file = AppendFile::open_locked(path, std::chrono::milliseconds(0));
        ASSERT_TRUE(file && *file);
        // Injected only after the open, so the faults meet the append alone.
        c.inject(file_calls());
        const auto appended = (*file)->append(std::string(1000, 'x') + "\n");
        file_calls() = windows::system_file_calls();
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error().message(), text_of(c.code));
        if (c.cut_back) {
            EXPECT_EQ(read_all(path), before);
        } else {
            // The first failure stays the message; the failed cut back is added to it as a cause.
            ASSERT_EQ(appended.error().causes().size(), 1u);
            EXPECT_EQ(appended.error().causes()[0],
                      "and the bytes written could not be taken back: " + text_of(ERROR_WRITE_PROTECT));
        }
        // The same open file must still take an append after the failure.
        ASSERT_TRUE((*file)->append("{\"format\":1,\"cs\":2}\n"));
    }
}

TEST(FileFaults, AFailedSaveLeavesTheOldFileAndNoTemporaryOne) {
    struct Case {
        const char* name;
        void (*inject)(FileCalls&);
        DWORD code;
    };
    // The faults follow the save from write to move. Even when the close fails, the target must
    // not have been replaced yet.
    const Case cases[] = {
        {"the disk fills during the write", [](FileCalls& c) { c.write = half_then_full; }, ERROR_DISK_FULL},
        {"the flush fails", [](FileCalls& c) { c.flush = flush_fails; }, ERROR_WRITE_FAULT},
        {"the close fails", [](FileCalls& c) { c.close = close_fails; }, ERROR_WRITE_FAULT},
        {"the move fails", [](FileCalls& c) { c.move = move_fails; }, ERROR_DISK_FULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path target = dir.path() / "config.toml";
        // The old content is saved with the real calls, before the fault goes in.
        ASSERT_TRUE(write_file_atomically(target, "old"));
        RestoreCalls restore;
        c.inject(file_calls());
        const auto written = write_file_atomically(target, std::string(100000, 'n'));
        file_calls() = windows::system_file_calls();
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message(), text_of(c.code));
        EXPECT_EQ(read_all(target), "old");
        // The one entry is the target, so a temporary file left behind would make it two.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace lanewatch::platform
