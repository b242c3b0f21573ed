// The game client's answer body: parsed once, converted, and kept whole for saving.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "live_client/convert.hpp"
#include "live_client/fetch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lanewatch;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const FetchOutcome outcome = live_outcome_from_body(body);
    const bool library_accepts = nlohmann::json::accept(body.begin(), body.end());

    FUZZ_CHECK(!std::holds_alternative<fetch::NoGame>(outcome));
    if (const auto* failed = std::get_if<fetch::Failed>(&outcome)) {
        if (failed->message == invalid_json_message) {
            FUZZ_CHECK(!library_accepts);
        } else {
            FUZZ_CHECK(failed->message == "Unexpected Live Client API response shape");
            FUZZ_CHECK(library_accepts);
        }
        return 0;
    }
    const auto& live = std::get<fetch::Live>(outcome);
    FUZZ_CHECK(library_accepts);
    FUZZ_CHECK(live.document.is_object());
    // The kept document converts to the state that was published with it.
    const auto again = convert_live(live.document);
    FUZZ_CHECK(again && *again == live.state);
    return 0;
}
