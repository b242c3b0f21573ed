#pragma once
// The party lookup worker: one lookup per request key, with retries, published as PartyStatus.

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "live_client/model.hpp"
#include "party/status.hpp"
#include "support/channel.hpp"

namespace lanewatch {

struct PartyWorkerChannels {
    Receiver<std::optional<std::string>> requests;
    Sender<std::optional<PartyStatus>> status;
    Receiver<std::optional<LiveState>> live;
};

// Knobs for tests and demos; the defaults are the product's behaviour.
struct PartyWorkerOptions {
    // The length of one "second" of retry delay: the published delays stay 5, 10, 20, ...
    // while the sleeps take that many units.
    std::chrono::milliseconds delay_unit{std::chrono::seconds(1)};
    std::string ca_file;  // extra trusted certificates (PEM); empty: the system store
};

// Starts the worker thread. It ends when the request sender is dropped or stop is requested
// (the jthread's destructor requests stop and joins).
std::jthread spawn_party_worker(std::string url, std::string region, PartyWorkerChannels channels);
std::jthread spawn_party_worker(std::string url, std::string region, PartyWorkerChannels channels,
                                PartyWorkerOptions options);

}  // namespace lanewatch
