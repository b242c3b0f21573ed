#pragma once
// One poll of the game client's Live Client Data API.

#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "live_client/model.hpp"
#include "support/http.hpp"

namespace lanewatch {

// Where the game client serves its API; tests pass a loopback server's base URL instead.
inline constexpr std::string_view live_client_base_url = "https://127.0.0.1:2999";
inline constexpr std::string_view live_client_data_path = "/liveclientdata/allgamedata";
// The same text whether the body could not be read or could not be parsed.
inline constexpr std::string_view invalid_json_message =
    "Invalid JSON from Live Client API: error decoding response body";

namespace fetch {
// A match is running: its snapshot and the whole parsed answer (for saving).
struct Live {
    LiveState state;
    nlohmann::json document;
};
// Nothing is listening, the connection could not be set up, or the status was not 2xx.
struct NoGame {};
// Anything else; the message is shown to the user as it is.
struct Failed {
    std::string message;
};
}  // namespace fetch

using FetchOutcome = std::variant<fetch::Live, fetch::NoGame, fetch::Failed>;

// Also "Failed" when the transfer was aborted by `stop`; the caller checks stop itself.
FetchOutcome fetch_live(HttpClient& client, std::stop_token stop = {},
                        std::string_view base_url = live_client_base_url);

// The answer body of a 2xx response turned into an outcome (parse, then convert).
FetchOutcome live_outcome_from_body(std::string_view body);

}  // namespace lanewatch
