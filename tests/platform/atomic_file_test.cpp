#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "testkit/scratch.hpp"

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;
using testkit::read_all;
using testkit::ScratchDir;

TEST(AtomicFile, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    const fs::path target = dir.path() / "file.json";
    {
        std::ofstream(target, std::ios::binary) << "old content that is longer";
    }
    const auto written = write_file_atomically(target, "new");
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(dir.entries(), 1u);
}

// Two programs replacing one file at the same moment: both always succeed, and what stays is
// one of the two contents whole. (Windows refuses to replace a file while another replace has
// it open; that moment passes.)
TEST(AtomicFile, TwoWritersReplacingOneFileBothSucceed) {
    ScratchDir dir;
    const fs::path target = dir.path() / "file.json";
    const std::string texts[2] = {std::string(100000, 'a'), std::string(100000, 'b')};
    std::atomic<int> failures{0};
    auto writer = [&](int which) {
        for (int i = 0; i < 100; ++i) {
            if (!write_file_atomically(target, texts[which])) ++failures;
        }
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string last = read_all(target);
    EXPECT_TRUE(last == texts[0] || last == texts[1]);
    EXPECT_EQ(dir.entries(), 1u);
}

TEST(AtomicFile, TemporaryFilesAreUniqueAndLeaveNothingBehindUnlessKept) {
    ScratchDir dir;
    const fs::path target = dir.path() / "file";
    {
        auto a = TempFile::create_beside(target);
        auto b = TempFile::create_beside(target);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->path(), b->path());
        EXPECT_EQ(a->path().parent_path(), dir.path());
        EXPECT_EQ(dir.entries(), 2u);
    }
    EXPECT_EQ(dir.entries(), 0u);  // dropped without a commit

    fs::path kept_path;
    {
        auto kept = TempFile::create_beside(target);
        ASSERT_TRUE(kept);
        ASSERT_TRUE(kept->write("part one, "));
        ASSERT_TRUE(kept->write("part two"));
        const auto path = kept->keep();
        ASSERT_TRUE(path);
        kept_path = *path;
    }
    EXPECT_EQ(read_all(kept_path), "part one, part two");  // the caller's from then on
    fs::remove(kept_path);

    // A commit that cannot replace the target (a directory) fails with the system's text and
    // cleans up; so does a directory that does not exist.
    fs::create_directories(target / "inside");
    const auto blocked = write_file_atomically(target, "x");
    ASSERT_FALSE(blocked);
    EXPECT_FALSE(blocked.error().message().empty());
    EXPECT_EQ(dir.entries(), 1u);

    const auto missing = TempFile::create_beside(dir.path() / "no" / "such");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message().empty());
}

}  // namespace
}  // namespace lanewatch::platform
