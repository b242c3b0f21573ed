// Taking the program out of release archives: only the root entry of that name is written,
// and archives holding anything unsafe are refused whole.

#include <gtest/gtest.h>

#include <zlib.h>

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
    // Binary mode keeps the bytes as they are, so they can be compared with the packed ones. A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Extracted {
    Result<std::uint64_t> result;
    std::string written;
};

// The archive as a finished download, held as the updater holds it.
platform::NewFile downloaded(const testkit::ScratchDir& dir, const std::string& bytes) {
    auto file = platform::NewFile::create_unique(dir.path(), "release.archive");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that has to return one.
    EXPECT_TRUE(file);
    EXPECT_TRUE(file->write(bytes));
    EXPECT_TRUE(file->finish());
    return std::move(*file);
}

Extracted extract_bytes(AssetKind kind, const std::string& bytes, std::uint64_t cap = 1 << 20) {
    testkit::ScratchDir dir;
    auto archive = downloaded(dir, bytes);
    auto out = platform::NewFile::create_unique(dir.path(), "lanewatch.new");
    EXPECT_TRUE(out);
    // The name passed in is used for the messages alone: it is "release.zip" for tar.gz archives
    // too, while the file on disk is called release.archive. That is why the expected messages
    // below name release.zip whatever the packaging. The result is stored first; the bytes written
    // are read back after finish().
    Extracted e{extract_executable(archive, bytes.size(), "release.zip", kind, "lanewatch", cap, *out), {}};
    EXPECT_TRUE(out->finish());
    e.written = read(out->path());
    // Nothing but the archive and the one output may exist afterwards.
    int files = 0;
    // The output file was created before unpacking, so it exists after a refusal as well and the
    // count is 2 in both cases. A third file would mean that another entry had been unpacked.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
    // Where "../escaped" would land if it were resolved against the scratch directory.
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escaped"));
    return e;
}

Extracted extract(Packaging packaging, const std::vector<ArchiveEntry>& entries, std::uint64_t cap = 1 << 20) {
    const AssetKind kind = packaging == Packaging::Zip ? AssetKind::Zip : AssetKind::TarGz;
    return extract_bytes(kind, demo_release::make_archive(packaging, entries), cap);
}

TEST(Archive, TakesTheRootEntryFromZipAndTarGz) {
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the E would become part of \x7f.
    const std::string program = "\x7f" "ELF program bytes";
    for (Packaging p : {Packaging::Zip, Packaging::TarGz}) {
        // The nested file of the same name comes first, so matching on the last path component
        // would take the wrong one. The leading "./" of the real entry must not keep it from
        // counting as being at the root.
        auto e = extract(p, {{"docs", "", 0755, Type::Directory},
                             {"docs/lanewatch", "nested, not taken"},
                             {"README.txt", "read me"},
                             {"./lanewatch", program, 0755}});
        ASSERT_TRUE(e.result) << e.result.error().message();
        EXPECT_EQ(*e.result, program.size());
        EXPECT_EQ(e.written, program);
    }
    // A large file streams through in blocks.
    const std::string big(3u << 20, 'x');
    // At 3 MiB the program is above the default cap of 1 MiB, so this call raises it to 8 MiB.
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
    // Bad entries stand before the program in some cases and after it in others: finding lanewatch
    // must not end the scan, or an entry behind it, such as a second lanewatch, would be missed.
    // For the two link types the second field is the target. The last two cases break the same
    // limit but get different messages: the zip one names the program, the tar.gz one speaks of
    // the archive as a whole.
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
        {Packaging::Zip, {{"lanewatch", std::string(2048, 'x')}},
         "Cannot unpack release.zip: lanewatch is larger than the limit of 1024 bytes"},
        {Packaging::TarGz, {{"lanewatch", std::string(2048, 'x')}},
         "Cannot unpack release.zip: it unpacks to more than the limit of 1024 bytes"},
    };
    for (const auto& c : cases) {
        // The cap follows from the expected message: cases ending in "1024 bytes" run with 1024,
        // which their 2048-byte program exceeds. The others get 1 MiB and so cannot fail on size.
        auto e = extract(c.packaging, c.entries, std::string_view(c.message).ends_with("1024 bytes") ? 1024 : 1 << 20);
        ASSERT_FALSE(e.result) << c.message;
        EXPECT_EQ(e.result.error().message(), c.message);
        EXPECT_EQ(failure_kind(e.result.error()), FailureKind::Other);
    }
}

TEST(Archive, ANonArchiveIsAFailure) {
    for (AssetKind kind : {AssetKind::TarGz, AssetKind::Zip}) {
        // What a download may hold when a server answers with an error page. Only the start of the
        // message is fixed, as the reason after it may differ between the two kinds.
        auto e = extract_bytes(kind, "<html>Not Found</html>");
        ASSERT_FALSE(e.result);
        EXPECT_TRUE(e.result.error().message().starts_with("Cannot unpack release.zip: ")) << e.result.error().message();
    }
}

// Every 4-byte little-endian copy of `value` in `bytes` replaced by `with`.
std::string replace_u32(std::string bytes, std::uint32_t value, std::uint32_t with) {
    // Lowest byte first: 0x11223344 becomes 44 33 22 11. The casts to char keep the low 8 bits of
    // each shifted value.
    const std::string from{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    const std::string to{static_cast<char>(with), static_cast<char>(with >> 8), static_cast<char>(with >> 16),
                         static_cast<char>(with >> 24)};
    // Both patterns are 4 bytes long, so offsets in the archive stay valid. The search goes on
    // behind the replacement and does not look at the new bytes again.
    for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 4)) bytes.replace(at, 4, to);
    return bytes;
}

// Damage a check would catch is a failure, not a warning: the program taken out must be
// the one that was packed. And however well it packs, an archive unpacks to no more than
// the cap, skipped entries included.
TEST(Archive, ChecksumsMustMatchAndTheWholeArchiveIsCapped) {
    const std::string program(100000, 'p');
    // Worked out here so that the value can be found inside the zip. The format stores it with the
    // entry and again in the central directory, and changing both leaves the data as the one thing
    // that disagrees.
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(program.data()),
                                                               static_cast<uInt>(program.size())));
    const std::string zip = demo_release::make_archive(Packaging::Zip, {{"lanewatch", program, 0755}});
    const std::string tgz = demo_release::make_archive(Packaging::TarGz, {{"lanewatch", program, 0755}});
    // The writer pads its last block with zeros: the gzip trailer ends where the stream does.
    const std::size_t gzip_end = [&] {
        // Zero-initialised, so that zlib finds null allocator fields and uses its own defaults.
        z_stream z{};
        // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its
        // own format.
        inflateInit2(&z, 16 + MAX_WBITS);
        std::string out(1u << 20, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(tgz.data()));
        z.avail_in = static_cast<uInt>(tgz.size());
        while (true) {
            // The output is thrown away, so each round starts again at the front of the same
            // buffer. At the end of the stream inflate returns Z_STREAM_END rather than Z_OK,
            // which leaves the loop with total_in just behind the trailer.
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            if (inflate(&z, Z_NO_FLUSH) != Z_OK) break;
        }
        const std::size_t end = z.total_in;
        inflateEnd(&z);
        return end;
    }();
    // Takes the archive by value, so tgz stays intact for the other cases. A gzip stream ends with
    // 4 bytes of CRC and 4 bytes of length: 8 from the end is the first CRC byte, 4 from the end
    // the first length byte. Flipping one bit makes sure that the byte changes.
    auto flipped = [&](std::string bytes, std::size_t from_end) {
        bytes[gzip_end - from_end] = static_cast<char>(bytes[gzip_end - from_end] ^ 1);
        return bytes;
    };
    // The zeros pack down to very little and belong to an entry that is not wanted. The program
    // behind them is far below the cap, so a limit on the program alone would let this archive
    // through.
    const std::string bomb = demo_release::make_archive(
        Packaging::TarGz, {{"README.txt", std::string(4u << 20, '\0')}, {"lanewatch", program, 0755}});
    struct Case {
        const char* name;
        AssetKind kind;
        std::string bytes;
        const char* message_start;  // nullptr: unpacks
    };
    // The two undamaged archives come first and show that the later failures are due to the
    // damage. Cutting at gzip_end - 6 leaves 2 of the 8 trailer bytes: the data is complete, but
    // its checksum cannot be verified.
    const Case cases[] = {
        {"zip", AssetKind::Zip, zip, nullptr},
        {"tar.gz", AssetKind::TarGz, tgz, nullptr},
        {"zip with a wrong CRC", AssetKind::Zip, replace_u32(zip, crc, crc ^ 1), "Cannot unpack release.zip: ZIP bad CRC"},
        {"gzip trailer CRC", AssetKind::TarGz, flipped(tgz, 8),
         "Cannot unpack release.zip: the gzip stream is damaged (incorrect data check)"},
        {"gzip trailer length", AssetKind::TarGz, flipped(tgz, 4),
         "Cannot unpack release.zip: the gzip stream is damaged (incorrect length check)"},
        {"gzip cut short", AssetKind::TarGz, tgz.substr(0, gzip_end - 6),
         "Cannot unpack release.zip: the gzip stream is cut short"},
        {"4 MiB of zeros beside the program", AssetKind::TarGz, bomb,
         "Cannot unpack release.zip: it unpacks to more than the limit of 1048576 bytes"},
    };
    for (const auto& c : cases) {
        auto e = extract_bytes(c.kind, c.bytes);
        if (c.message_start == nullptr) {
            ASSERT_TRUE(e.result) << c.name << ": " << e.result.error().message();
            EXPECT_EQ(e.written, program) << c.name;
        } else {
            ASSERT_FALSE(e.result) << c.name;
            EXPECT_TRUE(e.result.error().message().starts_with(c.message_start)) << c.name << ": " << e.result.error().message();
        }
    }
    // The same bomb within a cap that allows it.
    auto e = extract_bytes(AssetKind::TarGz, bomb, 8u << 20);
    // The refusal above was therefore a matter of size alone, not of how the archive is built.
    ASSERT_TRUE(e.result) << e.result.error().message();
    EXPECT_EQ(e.written, program);
}

}  // namespace
}  // namespace lanewatch::update
