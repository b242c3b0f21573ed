#pragma once
// The poll task: asks the game client for the whole match state, publishes the results.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "live_client/model.hpp"
#include "support/channel.hpp"

namespace lanewatch {

struct LivePollChannels {
    Sender<std::optional<LiveState>> live;
    Sender<std::optional<nlohmann::json>> raw_body;
    Sender<std::optional<std::string>> poll_error;
};

// Polls at once, then `poll_interval_secs` after the end of each poll, until stop.
// Publishes all three results after every poll.
void run_live_poll(std::stop_token stop, std::uint64_t poll_interval_secs, LivePollChannels channels);

}  // namespace lanewatch
