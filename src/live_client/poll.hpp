#pragma once
// The poll task: asks the game client for the whole match state, publishes the results.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "live_client/model.hpp"
#include "support/channel.hpp"
#include "support/http.hpp"

namespace lanewatch {

struct LivePollChannels {
    Sender<std::optional<LiveState>> live;
    Sender<std::optional<nlohmann::json>> raw_body;
    Sender<std::optional<std::string>> poll_error;
};

// Polls at once, then `poll_interval_secs` after the end of each poll, until stop.
// Publishes all three results after every poll.
void run_live_poll(std::stop_token stop, std::uint64_t poll_interval_secs, LivePollChannels channels);

// The client settings of the poll: no certificate check (the game client's certificate is
// self-signed), and time-outs so a game client that accepts but never answers shows up as a
// failed poll instead of stopping polling (connect 2 s, whole request 10 s).
HttpOptions live_client_http_options();

// The same loop against another server and with other client settings (tests).
void run_live_poll(std::stop_token stop, std::uint64_t poll_interval_secs, LivePollChannels channels,
                   std::string_view base_url, HttpOptions options);

}  // namespace lanewatch
