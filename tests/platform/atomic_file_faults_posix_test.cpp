// A full or failing disk at each step of a save and of an append, through the table of system
// calls the file facilities make: whatever fails, nothing already on the disk is damaged and
// no torn bytes or temporary files stay behind.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/append_file.hpp"
#include "platform/atomic_file.hpp"
#include "platform/posix/file_io.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;
using posix::FileCalls;
using posix::file_calls;
using testkit::read_all;
using testkit::ScratchDir;

// Puts the C library's calls back however the test ends.
struct RestoreCalls {
    ~RestoreCalls() { file_calls() = posix::system_file_calls(); }
};

// A write that takes half of what it is given, then finds the disk full: the torn write a
// real full disk makes.
ssize_t half_then_full(int fd, const void* data, std::size_t size) {
    static bool wrote_half = false;
    if (!wrote_half && size > 1) {
        wrote_half = true;
        return ::write(fd, data, size / 2);
    }
    wrote_half = false;
    errno = ENOSPC;
    return -1;
}
int sync_fails(int) {
    errno = EIO;
    return -1;
}
int truncate_fails(int, off_t) {
    errno = EROFS;
    return -1;
}
int rename_fails(const char*, const char*) {
    errno = ENOSPC;
    return -1;
}
int close_fails(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}

std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(FileFaults, AFailedAppendLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        void (*inject)(FileCalls&);
        const char* message;
        bool cut_back;  // the torn bytes were taken back
    };
    const Case cases[] = {
        {"the disk fills during the write", [](FileCalls& c) { c.write = half_then_full; }, "No space left on device", true},
        {"the sync fails", [](FileCalls& c) { c.fsync = sync_fails; }, "Input/output error", true},
        {"the write fails and so does the cut back",
         [](FileCalls& c) {
             c.write = half_then_full;
             c.ftruncate = truncate_fails;
         },
         "No space left on device", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path path = dir.path() / "history.jsonl";
        const std::string before = "{\"format\":1}\n";
        {
            auto file = AppendFile::open_locked(path, std::chrono::milliseconds(0));
            ASSERT_TRUE(file && *file);
            ASSERT_TRUE((*file)->append(before));
        }
        RestoreCalls restore;
        auto file = AppendFile::open_locked(path, std::chrono::milliseconds(0));
        ASSERT_TRUE(file && *file);
        c.inject(file_calls());
        const auto appended = (*file)->append(std::string(1000, 'x') + "\n");
        file_calls() = posix::system_file_calls();
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error().message(), c.message);
        if (c.cut_back) {
            EXPECT_EQ(read_all(path), before);
            EXPECT_TRUE(appended.error().causes().empty());
        } else {
            ASSERT_EQ(appended.error().causes().size(), 1u);
            EXPECT_EQ(appended.error().causes()[0],
                      "and the bytes written could not be taken back: Read-only file system");
        }
        // The next append goes on as if nothing had happened.
        ASSERT_TRUE((*file)->append("{\"format\":1,\"cs\":2}\n"));
        if (c.cut_back) {
            EXPECT_EQ(read_all(path), before + "{\"format\":1,\"cs\":2}\n");
        }
    }
}

TEST(FileFaults, AFailedSaveLeavesTheOldFileAndNoTemporaryOne) {
    struct Case {
        const char* name;
        void (*inject)(FileCalls&);
        const char* message;
    };
    const Case cases[] = {
        {"the disk fills during the write", [](FileCalls& c) { c.write = half_then_full; }, "No space left on device"},
        {"the sync fails", [](FileCalls& c) { c.fsync = sync_fails; }, "Input/output error"},
        {"the close fails", [](FileCalls& c) { c.close = close_fails; }, "Input/output error"},
        {"the rename fails", [](FileCalls& c) { c.rename = rename_fails; }, "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const fs::path target = dir.path() / "config.toml";
        ASSERT_TRUE(write_file_atomically(target, "old"));
        RestoreCalls restore;
        c.inject(file_calls());
        const auto written = write_file_atomically(target, std::string(100000, 'n'));
        file_calls() = posix::system_file_calls();
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message(), c.message);
        EXPECT_EQ(read_all(target), "old");
        EXPECT_EQ(entries_in(dir.path()), 1u);
    }
}

// The folders an append creates are synced, each in the folder above it, before the file's.
TEST(FileFaults, NewFoldersAreSynced) {
    ScratchDir dir;
    static std::vector<std::string>* synced = nullptr;
    std::vector<std::string> log;
    synced = &log;
    RestoreCalls restore;
    file_calls().fsync = [](int fd) {
        struct stat info{};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            char link[64];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
            synced->push_back(fs::read_symlink(link).string());
        }
        return ::fsync(fd);
    };
    const fs::path path = dir.path() / "a" / "b" / "history.jsonl";
    auto file = AppendFile::open_locked(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(file && *file);
    ASSERT_TRUE((*file)->append("x\n"));
    file_calls() = posix::system_file_calls();
    EXPECT_EQ(log, (std::vector<std::string>{dir.path().string(), (dir.path() / "a").string(),
                                             (dir.path() / "a" / "b").string()}));
}

}  // namespace
}  // namespace lanewatch::platform
