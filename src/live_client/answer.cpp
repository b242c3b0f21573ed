#include <utility>

#include "live_client/convert.hpp"
#include "live_client/fetch.hpp"

namespace lanewatch {

FetchOutcome live_outcome_from_body(std::string_view body) {
    // Without exceptions a syntax error, including anything but whitespace after the value,
    // comes back as a discarded value.
    nlohmann::json document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        return fetch::Failed{"Invalid JSON from Live Client API: error decoding response body"};
    }
    auto state = convert_live(document);
    if (!state) return fetch::Failed{"Unexpected Live Client API response shape"};
    return fetch::Live{std::move(*state), std::move(document)};
}

}  // namespace lanewatch
