// A saved snapshot reads back as the answer it was saved from.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/snapshot.hpp"
#include "check.hpp"
#include "live_client/convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using nlohmann::json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const json body = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded()) return 0;

    // The parser only lets valid UTF-8 through, so saving what it read fails only on a
    // document too deeply nested to write safely.
    const auto text = lanewatch::serialize_snapshot(body);
    if (!text) {
        FUZZ_CHECK(text.error().message().starts_with("the data is nested more than"));
        return 0;
    }
    FUZZ_CHECK(!text->empty() && text->back() != '\n');

    const json reread = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    FUZZ_CHECK(!reread.is_discarded());
    FUZZ_CHECK(reread == body);
    FUZZ_CHECK(lanewatch::convert_live(reread) == lanewatch::convert_live(body));
    return 0;
}
