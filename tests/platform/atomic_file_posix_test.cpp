// Durability of the POSIX body, seen through the system calls it makes.

#include "platform/atomic_file.hpp"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "testkit/scratch.hpp"

// The file-system calls that make a save durable, recorded in order. Defined here, they take
// the place of the C library's for the code linked into this test.
namespace {
std::mutex g_log_lock;
std::vector<std::string> g_log;
bool g_logging = false;

std::string fd_path(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
}

void record(std::string entry) {
    std::lock_guard lock(g_log_lock);
    if (g_logging) g_log.push_back(std::move(entry));
}
}  // namespace

extern "C" int fsync(int fd) {
    record("fsync " + fd_path(fd));
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    record(std::string("rename ") + from + " -> " + to);
    static const auto real = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;
using testkit::read_all;
using testkit::ScratchDir;

// Durable: the content reaches the disk before the rename publishes it, and the directory
// after it, so a crash can neither publish an empty file nor lose the new name.
TEST(AtomicFile, CommitSyncsTheFileBeforeTheRenameAndTheDirectoryAfter) {
    ScratchDir dir;
    const fs::path target = dir.path() / "snapshot.json";
    {
        std::lock_guard lock(g_log_lock);
        g_log.clear();
        g_logging = true;
    }
    const auto written = write_file_atomically(target, "new");
    std::vector<std::string> log;
    {
        std::lock_guard lock(g_log_lock);
        g_logging = false;
        log = g_log;
    }
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_EQ(read_all(target), "new");
    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    const std::string temp = log[0].substr(std::string("fsync ").size());
    EXPECT_TRUE(std::regex_match(temp, std::regex(dir.path().string() + "/snapshot\\.json\\.[0-9a-f]{16}\\.tmp"))) << temp;
    EXPECT_EQ(log[1], "rename " + temp + " -> " + target.string());
    EXPECT_EQ(log[2], "fsync " + dir.path().string());
}

}  // namespace
}  // namespace lanewatch::platform
