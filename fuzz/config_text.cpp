// The configuration file's text and the region it may name.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "config/file_config.hpp"
#include "config/region.hpp"

namespace {

void check_region(std::string_view text) {
    const auto code = lanewatch::normalize_region(text);
    if (!code) {
        // The message must repeat the input byte for byte: if "xx" is refused, the text has to be
        // "Unknown region: xx".
        FUZZ_CHECK(code.error().message() == "Unknown region: " + std::string(text));
        return;
    }
    // A canonical code names itself.
    const auto again = lanewatch::normalize_region(*code);
    FUZZ_CHECK(again && *again == *code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const lanewatch::FileConfig config = lanewatch::parse_file_config(text);
    if (config.region) check_region(*config.region);
    // The raw input is tried as a region too, so the fuzzer reaches normalize_region() without
    // first having to form a valid file.
    check_region(text);
    return 0;
}
