#include <utility>

#include "live_client/convert.hpp"
#include "live_client/fetch.hpp"
#include "live_client/json_reader.hpp"

namespace lanewatch {

FetchOutcome live_outcome_from_body(std::string_view body) {
    // Anything but whitespace after the value is a syntax error too.
    auto document = read_json(body);
    if (!document) return fetch::Failed{"Invalid JSON from Live Client API: error decoding response body"};
    auto state = convert_live(*document);
    if (!state) return fetch::Failed{"Unexpected Live Client API response shape"};
    return fetch::Live{std::move(*state), std::move(*document)};
}

}  // namespace lanewatch
