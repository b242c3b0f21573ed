#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace lanewatch::platform {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("lanewatch-atomic-" + std::to_string(std::random_device{}()))) {
        fs::create_directory(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}));
}

TEST(AtomicFile, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
    TempDir dir;
    const fs::path target = dir.path() / "file.json";
    {
        std::ofstream(target, std::ios::binary) << "old content that is longer";
    }
    const auto written = write_file_atomically(target, "new");
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicFile, TemporaryFilesAreUniqueAndLeaveNothingBehindUnlessKept) {
    TempDir dir;
    const fs::path target = dir.path() / "file";
    {
        auto a = TempFile::create_beside(target);
        auto b = TempFile::create_beside(target);
        ASSERT_TRUE(a && b);
        EXPECT_NE(a->path(), b->path());
        EXPECT_EQ(a->path().parent_path(), dir.path());
        EXPECT_EQ(entries(dir.path()), 2u);
    }
    EXPECT_EQ(entries(dir.path()), 0u);  // dropped without a commit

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
    EXPECT_EQ(entries(dir.path()), 1u);

    const auto missing = TempFile::create_beside(dir.path() / "no" / "such");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().message().empty());
}

}  // namespace
}  // namespace lanewatch::platform
