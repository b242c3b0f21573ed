#include "live_client/fetch.hpp"

#include <utility>

#include "live_client/convert.hpp"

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

FetchOutcome fetch_live(HttpClient& client, std::stop_token stop, std::string_view base_url) {
    std::string url;
    url.reserve(base_url.size() + live_client_data_path.size());
    url.append(base_url).append(live_client_data_path);

    auto response = client.get(url, {}, std::move(stop));
    if (!response) {
        if (response.error().kind == HttpFailureKind::Connect) return fetch::NoGame{};
        return fetch::Failed{"error sending request for url (" + url + ")"};
    }
    if (response->status < 200 || response->status > 299) return fetch::NoGame{};
    return live_outcome_from_body(response->body);
}

}  // namespace lanewatch
