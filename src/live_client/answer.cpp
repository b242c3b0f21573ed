#include <utility>

#include "live_client/convert.hpp"
#include "live_client/fetch.hpp"

namespace lanewatch {

FetchOutcome live_outcome_from_body(std::string_view body) {
    // Parsed once; anything but whitespace after the value is a syntax error too, and
    // without exceptions a syntax error comes back as a discarded value.
    nlohmann::json document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return fetch::Failed{std::string(invalid_json_message)};
    auto state = convert_live(document);
    if (!state) return fetch::Failed{"Unexpected Live Client API response shape"};
    return fetch::Live{std::move(*state), std::move(document)};
}

}  // namespace lanewatch
