// A downloaded release archive: unpacking any bytes, as a zip and as a tar.gz, must fail
// cleanly or yield exactly the program entry, within the cap, and never write anything else.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "check.hpp"
#include "platform/self_exe.hpp"
#include "update/archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lanewatch::update;
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("lanewatch-fuzz-archive-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    // The bytes as a finished download, held as the updater holds it.
    auto archive = lanewatch::platform::NewFile::create_unique(dir, "release");
    FUZZ_CHECK(archive.has_value());
    FUZZ_CHECK(archive->write({reinterpret_cast<const char*>(data), size}).has_value());
    FUZZ_CHECK(archive->finish().has_value());
    constexpr std::uint64_t cap = 1u << 20;
    for (AssetKind kind : {AssetKind::Zip, AssetKind::TarGz}) {
        {
            auto file = lanewatch::platform::NewFile::create_unique(dir, "lanewatch.new");
            FUZZ_CHECK(file.has_value());
            auto result = extract_executable(*archive, size, "release", kind, "lanewatch", cap, *file);
            if (result) {
                FUZZ_CHECK(*result <= cap);
                FUZZ_CHECK(file->finish().has_value());
                FUZZ_CHECK(fs::file_size(file->path()) == *result);
            } else {
                FUZZ_CHECK(result.error().message().starts_with("Cannot unpack release: "));
            }
        }  // the file is removed here
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(dir)) entries += e.path() != archive->path();
        FUZZ_CHECK(entries == 0);
    }
    return 0;
}
