// A downloaded release archive: unpacking any bytes, as a zip and as a tar.gz, must fail
// cleanly or yield exactly the program entry, within the cap, and never write anything else.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "check.hpp"
#include "update/archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lanewatch::update;
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / ("lanewatch-fuzz-archive-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    const fs::path archive = dir / "release";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    constexpr std::uint64_t cap = 1u << 20;
    for (AssetKind kind : {AssetKind::Zip, AssetKind::TarGz}) {
        const fs::path target = dir / "lanewatch.new";
        std::uint64_t written = 0;
        bool ok = false;
        {
            auto file = lanewatch::platform::NewFile::create(target);
            FUZZ_CHECK(file.has_value());
            auto result = extract_executable(archive, "release", kind, "lanewatch", cap, *file);
            if (result) {
                ok = true;
                written = *result;
                FUZZ_CHECK(written <= cap);
                FUZZ_CHECK(file->finish().has_value());
                FUZZ_CHECK(fs::file_size(target) == written);
            } else {
                FUZZ_CHECK(result.error().detail.starts_with("Cannot unpack release: "));
            }
        }  // the file is removed here
        (void)ok;
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(dir)) entries += e.path() != archive;
        FUZZ_CHECK(entries == 0);
    }
    return 0;
}
