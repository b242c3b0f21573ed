// Taking the program out of release archives: only the root entry of that name is written,
// and archives holding anything unsafe are refused whole.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo_release.hpp"
#include "testkit/testkit.hpp"
#include "update/archive.hpp"

namespace lanewatch::update {
namespace {

using demo_release::ArchiveEntry;
using demo_release::Packaging;
using Type = ArchiveEntry::Type;

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Extracted {
    std::expected<std::uint64_t, UpdateFailure> result;
    std::string written;
};

Extracted extract(Packaging packaging, const std::vector<ArchiveEntry>& entries, std::uint64_t cap = 1 << 20) {
    testkit::TempDir dir;
    const auto archive = dir.path() / "release.archive";
    std::ofstream(archive, std::ios::binary) << demo_release::make_archive(packaging, entries);
    auto out = platform::NewFile::create(dir.path() / "lanewatch.new");
    EXPECT_TRUE(out);
    const AssetKind kind = packaging == Packaging::Zip ? AssetKind::Zip : AssetKind::TarGz;
    Extracted e{extract_executable(archive, "release.zip", kind, "lanewatch", cap, *out), {}};
    EXPECT_TRUE(out->finish());
    e.written = read(out->path());
    // Nothing but the archive and the one output may exist afterwards.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escaped"));
    return e;
}

TEST(Archive, TakesTheRootEntryFromZipAndTarGz) {
    const std::string program = "\x7f" "ELF program bytes";
    for (Packaging p : {Packaging::Zip, Packaging::TarGz}) {
        auto e = extract(p, {{"docs", "", 0755, Type::Directory},
                             {"docs/lanewatch", "nested, not taken"},
                             {"README.txt", "read me"},
                             {"./lanewatch", program, 0755}});
        ASSERT_TRUE(e.result) << e.result.error().detail;
        EXPECT_EQ(*e.result, program.size());
        EXPECT_EQ(e.written, program);
    }
    // A large file streams through in blocks.
    const std::string big(3u << 20, 'x');
    auto e = extract(Packaging::TarGz, {{"lanewatch", big, 0755}}, 8u << 20);
    ASSERT_TRUE(e.result);
    EXPECT_EQ(e.written, big);
}

TEST(Archive, RefusesUnsafeOrUnusableArchivesWithoutWritingAnything) {
    struct Case {
        Packaging packaging;
        std::vector<ArchiveEntry> entries;
        const char* message;
    };
    const Case cases[] = {
        {Packaging::TarGz, {{"lanewatch", "ok"}, {"../escaped", "x"}},
         "Cannot unpack release.zip: the entry \"../escaped\" has a parent-directory step"},
        {Packaging::Zip, {{"../escaped", "x"}, {"lanewatch", "ok"}},
         "Cannot unpack release.zip: the entry \"../escaped\" has a parent-directory step"},
        {Packaging::TarGz, {{"/tmp/escaped", "x"}, {"lanewatch", "ok"}},
         "Cannot unpack release.zip: the entry \"/tmp/escaped\" has an absolute path"},
        {Packaging::Zip, {{"C:/escaped", "x"}}, "Cannot unpack release.zip: the entry \"C:/escaped\" has a drive letter"},
        {Packaging::TarGz, {{"..\\escaped", "x"}}, "Cannot unpack release.zip: the entry \"..\\escaped\" has a backslash"},
        // The zip reader turns a backslash into a separator; the step is still seen.
        {Packaging::Zip, {{"..\\escaped", "x"}}, "Cannot unpack release.zip: the entry \"../escaped\" has a parent-directory step"},
        {Packaging::TarGz, {{"lanewatch", "/bin/sh", 0777, Type::Symlink}},
         "Cannot unpack release.zip: the entry \"lanewatch\" is a link"},
        {Packaging::TarGz, {{"README", "text"}, {"lanewatch", "README", 0755, Type::Hardlink}},
         "Cannot unpack release.zip: the entry \"lanewatch\" is a link"},
        {Packaging::TarGz, {{"lanewatch", "ok"}, {"tty", "", 0666, Type::CharDevice}},
         "Cannot unpack release.zip: the entry \"tty\" is a device or special file"},
        {Packaging::TarGz, {{"lanewatch", "one"}, {"lanewatch", "two"}},
         "Cannot unpack release.zip: it holds lanewatch more than once"},
        {Packaging::Zip, {{"lanewatch-1.4.0/lanewatch", "x"}, {"README.txt", "x"}},
         "Cannot unpack release.zip: it has no lanewatch at its root"},
        {Packaging::TarGz, {{"lanewatch", std::string(2048, 'x')}},
         "Cannot unpack release.zip: lanewatch is larger than the limit of 1024 bytes"},
    };
    for (const auto& c : cases) {
        auto e = extract(c.packaging, c.entries, std::string_view(c.message).ends_with("1024 bytes") ? 1024 : 1 << 20);
        ASSERT_FALSE(e.result) << c.message;
        EXPECT_EQ(e.result.error().detail, c.message);
        EXPECT_EQ(e.result.error().kind, FailureKind::Other);
    }
}

TEST(Archive, ANonArchiveIsAFailure) {
    testkit::TempDir dir;
    const auto archive = dir.path() / "release.archive";
    std::ofstream(archive, std::ios::binary) << "<html>Not Found</html>";
    auto out = platform::NewFile::create(dir.path() / "lanewatch.new");
    ASSERT_TRUE(out);
    auto r = extract_executable(archive, "release.tar.gz", AssetKind::TarGz, "lanewatch", 1 << 20, *out);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().detail.starts_with("Cannot unpack release.tar.gz: ")) << r.error().detail;
}

}  // namespace
}  // namespace lanewatch::update
