/*
 * Runs the polling loop: fetch one answer, publish it to three channels, pause, and repeat until
 * stop is requested. The HTTP client is built once and reused for every poll; if it cannot be
 * built, the loop reports the error and ends without publishing. The kind of outcome decides both
 * what is sent and how long the pause lasts.
 */
#include "live_client/poll.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "support/diag.hpp"
#include "support/sleep.hpp"

namespace lanewatch {
namespace {

// Every branch sends on all three channels, so a value from an earlier poll cannot outlive a later
// one: a failure clears the state and the document, and a good answer clears the error.
void publish(LivePollChannels& channels, FetchOutcome outcome) {
    if (auto* live = std::get_if<fetch::Live>(&outcome)) {
        channels.live.send(std::move(live->state));
        channels.raw_body.send(std::move(live->document));
        channels.poll_error.send(std::nullopt);
    } else if (auto* failed = std::get_if<fetch::Failed>(&outcome)) {
        channels.live.send(std::nullopt);
        channels.raw_body.send(std::nullopt);
        channels.poll_error.send(std::move(failed->message));
    } else {
        channels.live.send(std::nullopt);
        channels.raw_body.send(std::nullopt);
        channels.poll_error.send(std::nullopt);
    }
}

}  // namespace

// With an interval of 0 a found game gives no pause and any other outcome 250 ms; with 5 s both
// give 5 s.
std::chrono::steady_clock::duration poll_pause(const FetchOutcome& outcome, std::chrono::seconds interval) {
    if (std::holds_alternative<fetch::Live>(outcome)) return interval;
    return std::max<std::chrono::steady_clock::duration>(interval, kNoGamePollFloor);
}

HttpOptions live_client_http_options() {
    HttpOptions options;
    options.verify_tls = false;
    options.connect_timeout = std::chrono::seconds(2);
    options.total_timeout = std::chrono::seconds(10);
    return options;
}

void run_live_poll(std::stop_token stop, std::uint64_t poll_interval_secs, LivePollChannels channels,
                   std::string_view base_url, HttpOptions options) {
    auto client = HttpClient::create(std::move(options));
    if (!client) {
        const Error error = Error("Failed to build HTTP client").caused_by(client.error());
        const std::string report = error.report();
        diag::emit(diag::Level::Error, "lanewatch::live_client", "Failed to build HTTP client",
                   {{"error", report}});
        return;
    }
    // Any interval is allowed; one beyond a century is a century, so the deadline arithmetic
    // cannot overflow (which would turn a huge pause into none at all).
    constexpr std::uint64_t century_secs = 100ULL * 365 * 24 * 3600;
    // Clamped while still unsigned, since a huge value would turn negative in the cast. The cap of
    // 3,153,600,000 s is about 3.15e18 ns, which fits in a signed 64-bit count.
    const auto interval = std::chrono::seconds(static_cast<std::int64_t>(std::min(poll_interval_secs, century_secs)));
    while (!stop.stop_requested()) {
        FetchOutcome outcome = fetch_live(*client, stop, base_url);
        // A poll cut short by shutdown says nothing about the game; publish nothing.
        if (stop.stop_requested()) return;
        // Worked out first because publish takes the outcome's contents away.
        const auto pause = poll_pause(outcome, interval);
        publish(channels, std::move(outcome));
        if (pause.count() > 0 && !sleep_for(stop, pause)) return;
    }
}

void run_live_poll(std::stop_token stop, std::uint64_t poll_interval_secs, LivePollChannels channels) {
    run_live_poll(std::move(stop), poll_interval_secs, std::move(channels), live_client_base_url,
                  live_client_http_options());
}

}  // namespace lanewatch
