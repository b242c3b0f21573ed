#include "live_client/fetch.hpp"

#include <utility>

namespace lanewatch {

FetchOutcome fetch_live(HttpClient& client, std::stop_token stop, std::string_view base_url) {
    std::string url;
    url.reserve(base_url.size() + live_client_data_path.size());
    url.append(base_url).append(live_client_data_path);

    auto response = client.get(url, {}, std::move(stop));
    if (!response) {
        const Error& failure = response.error();
        if (failure.is(HttpFailureKind::Connect)) return fetch::NoGame{};
        // The answer started: a non-success status means no game whatever its body; a
        // success whose body broke off is a body that cannot be decoded.
        if (failure.code()) {
            if (*failure.code() < 200 || *failure.code() > 299) return fetch::NoGame{};
            return fetch::Failed{std::string(invalid_json_message)};
        }
        return fetch::Failed{"error sending request for url (" + url + ")"};
    }
    if (response->status < 200 || response->status > 299) return fetch::NoGame{};
    return live_outcome_from_body(response->body);
}

}  // namespace lanewatch
