#pragma once
// The poll task: asks the game client for the whole match state, publishes the results.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "live_client/fetch.hpp"
#include "live_client/model.hpp"
#include "support/channel.hpp"
#include "support/http.hpp"

namespace lanewatch {

struct LivePollChannels {
    Sender<std::optional<LiveState>> live;
    Sender<std::optional<nlohmann::json>> raw_body;
    Sender<std::optional<std::string>> poll_error;
};

// Polls at once, then after each poll the pause poll_pause gives, until stop. Publishes all
// three results after every poll.
void run_live_poll(std::stop_token stop, std::uint64_t poll_interval_secs, LivePollChannels channels);

// The least pause after a poll that found no game or failed: an interval of 0 means no pause
// between answers, not thousands of connection attempts a second while no game runs.
inline constexpr std::chrono::milliseconds kNoGamePollFloor{250};

// The pause after a poll: the interval, but at least kNoGamePollFloor unless the poll found a
// game.
std::chrono::steady_clock::duration poll_pause(const FetchOutcome& outcome, std::chrono::seconds interval);

// The client settings of the poll: no certificate check (the game client's certificate is
// self-signed), and time-outs so a game client that accepts but never answers shows up as a
// failed poll instead of stopping polling (connect 2 s, whole request 10 s).
HttpOptions live_client_http_options();

// The same loop against another server and with other client settings (tests).
void run_live_poll(std::stop_token stop, std::uint64_t poll_interval_secs, LivePollChannels channels,
                   std::string_view base_url, HttpOptions options);

}  // namespace lanewatch
