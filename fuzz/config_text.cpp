// The configuration file's bytes, as read from the disk, and the region it may name.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "config/file_config.hpp"
#include "config/region.hpp"
#include "support/text.hpp"

namespace {

// Holds region naming to two properties: a rejected name is quoted unchanged in the error, and an
// accepted one gives a code that normalizes to itself. The fuzz entry point passes in both the
// region named by decoded configuration text and the raw input.
void check_region(std::string_view text) {
    const auto code = lanewatch::normalize_region(text);
    if (!code) {
        FUZZ_CHECK(code.error().message() == "Unknown region: " + std::string(text));
        return;
    }
    // A canonical code names itself.
    const auto again = lanewatch::normalize_region(*code);
    FUZZ_CHECK(again && *again == *code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = lanewatch::decode_config_text(bytes);
    if (text) {
        FUZZ_CHECK(lanewatch::well_formed_utf8(*text));
        const lanewatch::FileDiagnosis diagnosis = lanewatch::diagnose_file_config(*text);
        // Problems and settings exclude each other: one reported problem means an empty config.
        FUZZ_CHECK(diagnosis.problems.empty() || diagnosis.config.empty());
        if (auto region = diagnosis.config.get<&lanewatch::Settings::region>()) check_region(*region);
    }
    // Runs even when decoding failed, so normalize_region also meets arbitrary bytes.
    check_region(bytes);
    return 0;
}
