#pragma once
// The party lookup worker: one lookup per request key, with retries, published as PartyStatus.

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

// Starts the worker thread. It ends when the request sender is dropped or stop is requested
// (the jthread's destructor requests stop and joins).
std::jthread spawn_party_worker(std::string url, std::string region, PartyWorkerChannels channels);

}  // namespace lanewatch
