/*
 * Runs run_live_poll on its own thread against a local HTTPS server and checks what it publishes
 * on three channels: the live state, the raw JSON and an error text. A test lets an answer go,
 * waits for the error channel to change, then compares all three results. Further tests cover
 * stopping during a request or a pause, and how long the loop pauses. Each polling thread is
 * declared after the server and receivers it works with, so leaving a test early still stops and
 * joins the thread before they are destroyed.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "live_client/poll.hpp"
#include "testkit/testkit.hpp"

namespace lanewatch {
namespace {

using json = nlohmann::json;

// Has no player or event list, yet the tests expect it to read as a live state.
constexpr const char* live_body =
    R"({"activePlayer": {"summonerName": "Kestrel"}, "gameData": {"gameTime": 100.0, "gameMode": "CLASSIC"}})";

// Serves a fixed list of answers, one per request, each only once the test lets it go:
// so the test sees every poll's publication before the next poll can replace it.
class SteppedServer {
public:
    struct Answer {
        int status;
        std::string body;
    };

    explicit SteppedServer(std::vector<Answer> answers)
        : answers_(std::move(answers)), server_(testkit::LoopbackServer::https()) {
        // The handler runs on the server's side while the test thread calls the other methods, so
        // the counters are touched only under mutex_.
        server_->routes().Get("/liveclientdata/allgamedata", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            const std::size_t index = served_++;
            // Wakes wait_for_requests: a request counts on arrival, before its answer is let go.
            wake_.notify_all();
            // Releases are a running total, so they may come before the request. The third request
            // has index 2 and goes on once released_ is 3. Waiting gives up the mutex, which lets
            // release_next and the destructor get in.
            wake_.wait(lock, [&] { return released_ > index || closing_; });
            // A released request beyond the list gets a 500 instead of reading past the end of
            // answers_; so does one woken by the destructor.
            if (index >= answers_.size() || closing_) {
                res.status = 500;
                return;
            }
            res.status = answers_[index].status;
            res.set_content(answers_[index].body, "application/json");
        });
        server_->start();
    }
    // closing_ is set before stop() so that a handler still waiting for its release can return;
    // nothing else would wake it by then.
    ~SteppedServer() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        server_->stop();
    }
    void release_next() {
        {
            std::lock_guard lock(mutex_);
            ++released_;
        }
        wake_.notify_all();
    }
    std::size_t requests() {
        std::lock_guard lock(mutex_);
        return served_;
    }
    // Blocks with no time limit until that many requests have arrived, answered or not.
    void wait_for_requests(std::size_t count) {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return served_ >= count; });
    }
    std::string base_url() const { return server_->base_url(); }

private:
    std::vector<Answer> answers_;
    std::mutex mutex_;
    // Shared by waiting handlers and wait_for_requests, hence notify_all everywhere: waking just
    // one thread could pick one whose condition still fails.
    std::condition_variable wake_;
    std::size_t served_ = 0;
    std::size_t released_ = 0;
    bool closing_ = false;
    // Declared last, so it is destroyed first, while the mutex and counters its handler uses still
    // exist.
    std::unique_ptr<testkit::LoopbackServer> server_;
};

struct Receivers {
    Receiver<std::optional<LiveState>> live;
    Receiver<std::optional<json>> raw;
    Receiver<std::optional<std::string>> error;
};

// Structured bindings are not moved implicitly, so each end is moved by hand into its group.
std::pair<LivePollChannels, Receivers> make_poll_channels() {
    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(std::nullopt);
    auto [raw_tx, raw_rx] = make_channel<std::optional<json>>(std::nullopt);
    auto [error_tx, error_rx] = make_channel<std::optional<std::string>>(std::nullopt);
    return {LivePollChannels{std::move(live_tx), std::move(raw_tx), std::move(error_tx)},
            Receivers{std::move(live_rx), std::move(raw_rx), std::move(error_rx)}};
}

// The error result is published last; once it changed, the poll's three results are in.
void wait_for_poll(Receivers& rx) {
    ASSERT_EQ(rx.error.wait_changed(std::stop_token{}), Receiver<std::optional<std::string>>::WaitResult::Changed);
    // Must hold even when an empty result follows an empty one, as after the 404 and the bad JSON:
    // a poll publishes each time, not only when a value differs.
    EXPECT_TRUE(rx.live.changed());
    EXPECT_TRUE(rx.raw.changed());
    // Resets all three flags, so the next call reports only the next poll.
    rx.error.mark_seen();
    rx.live.mark_seen();
    rx.raw.mark_seen();
}

class LivePoll : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(http_global_init().has_value()); }
};

TEST_F(LivePoll, PublishesAllThreeResultsAfterEveryPoll) {
    SteppedServer server({{200, live_body}, {404, ""}, {200, "not json"}, {200, live_body}, {200, "{}"}});
    auto [channels, rx] = make_poll_channels();
    // The lambda is mutable because ch is moved out of it into run_live_poll.
    std::jthread task([&, ch = std::move(channels)](std::stop_token stop) mutable {
        run_live_poll(stop, 0, std::move(ch), server.base_url(), live_client_http_options());
    });

    server.release_next();
    wait_for_poll(rx);
    ASSERT_TRUE(rx.live.get().has_value());
    EXPECT_EQ(rx.live.get()->active_name, "Kestrel");
    EXPECT_EQ(rx.raw.get(), json::parse(live_body));
    EXPECT_EQ(rx.error.get(), std::nullopt);

    server.release_next();  // no game: everything cleared
    wait_for_poll(rx);
    EXPECT_EQ(rx.live.get(), std::nullopt);
    EXPECT_EQ(rx.raw.get(), std::nullopt);
    EXPECT_EQ(rx.error.get(), std::nullopt);

    server.release_next();
    wait_for_poll(rx);
    EXPECT_EQ(rx.live.get(), std::nullopt);
    EXPECT_EQ(rx.raw.get(), std::nullopt);
    EXPECT_EQ(rx.error.get(), "Invalid JSON from Live Client API: error decoding response body");

    server.release_next();  // a good answer after a failure clears the error
    wait_for_poll(rx);
    EXPECT_TRUE(rx.live.get().has_value());
    EXPECT_EQ(rx.error.get(), std::nullopt);

    // Valid JSON of the wrong shape gets a different error text from a body that does not parse.
    server.release_next();
    wait_for_poll(rx);
    EXPECT_EQ(rx.live.get(), std::nullopt);
    EXPECT_EQ(rx.error.get(), "Unexpected Live Client API response shape");

    // Stopping while the next poll waits for its answer aborts it and publishes nothing.
    server.wait_for_requests(6);
    // Five answers were released, so the sixth request (index 5) is held at the server and only
    // the stop can end it.
    task.request_stop();
    task.join();
    EXPECT_FALSE(rx.error.changed());
    EXPECT_FALSE(rx.live.changed());
    EXPECT_EQ(server.requests(), 6u);
}

TEST_F(LivePoll, StopEndsTheWaitBetweenPolls) {
    // The largest interval must stay a long pause, not wrap around to none.
    for (std::uint64_t interval : {std::uint64_t{3600}, UINT64_MAX}) {
        SteppedServer server({{200, live_body}, {200, live_body}});
        auto [channels, rx] = make_poll_channels();
        std::jthread task([&, ch = std::move(channels)](std::stop_token stop) mutable {
            run_live_poll(stop, interval, std::move(ch), server.base_url(), live_client_http_options());
        });
        server.release_next();
        // Released ahead of time, so a poll that came too early would be answered instead of held.
        server.release_next();
        wait_for_poll(rx);
        EXPECT_TRUE(rx.live.get().has_value());
        // Gives a loop with too short a pause time to send a second request, which the count would
        // show.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(server.requests(), 1u) << interval;
        task.request_stop();
        task.join();  // hangs if the wait ignored the stop
    }
}

TEST(PollPause, AnIntervalOfZeroPausesOnlyAfterAPollWithoutAGame) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const FetchOutcome live = fetch::Live{};
    const FetchOutcome no_game = fetch::NoGame{};
    const FetchOutcome failed = fetch::Failed{"Unexpected Live Client API response shape"};
    EXPECT_EQ(poll_pause(live, seconds(0)), milliseconds(0));
    EXPECT_EQ(poll_pause(live, seconds(5)), seconds(5));
    // The longer of interval and floor wins: 0 s becomes 250 ms, while 5 s stays 5 s.
    EXPECT_EQ(poll_pause(no_game, seconds(0)), milliseconds(250));
    EXPECT_EQ(poll_pause(failed, seconds(0)), milliseconds(250));
    EXPECT_EQ(poll_pause(no_game, seconds(5)), seconds(5));
    EXPECT_EQ(poll_pause(failed, seconds(1)), seconds(1));
}

// With an interval of 0 and no game (or an answer that fails), the next request waits out the
// floor: the loop never spins on a game client that is not there.
TEST_F(LivePoll, NoGameOrAFailedPollWaitsAtLeastTheFloorEvenWithoutAnInterval) {
    for (const auto& [status, body] : {std::pair{404, std::string()}, std::pair{200, std::string("not json")}}) {
        // Answers at once, unlike SteppedServer, whose holding time would lengthen the measured
        // gaps.
        auto server = testkit::LoopbackServer::https();
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> arrivals;
        server->routes().Get("/liveclientdata/allgamedata", [&](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                // Taken on arrival, so a gap spans the answer to one poll plus the pause before
                // the next.
                arrivals.push_back(std::chrono::steady_clock::now());
            }
            res.status = status;
            res.set_content(body, "application/json");
        });
        server->start();
        auto [channels, rx] = make_poll_channels();
        std::jthread task([&, ch = std::move(channels)](std::stop_token stop) mutable {
            run_live_poll(stop, 0, std::move(ch), server->base_url(), live_client_http_options());
        });
        for (int polls = 0; polls < 3; ++polls) {
            ASSERT_EQ(rx.error.wait_changed(std::stop_token{}),
                      Receiver<std::optional<std::string>>::WaitResult::Changed);
            rx.error.mark_seen();
        }
        task.request_stop();
        task.join();
        server->stop();
        std::lock_guard lock(mutex);
        // Without two arrivals the loop below would compare nothing and pass.
        ASSERT_GE(arrivals.size(), 2u);
        for (std::size_t i = 1; i < arrivals.size(); ++i) {
            EXPECT_GE(arrivals[i] - arrivals[i - 1], kNoGamePollFloor) << status << " " << body << " poll " << i;
        }
    }
}

TEST_F(LivePoll, TheGameClientNotRunningClearsEverything) {
    auto [channels, rx] = make_poll_channels();
    // Marks the initial value as seen, so the wait below ends only on something the poll
    // published.
    rx.error.mark_seen();
    // Nothing listens on this port, so the connection itself fails; that must count as no game,
    // with no error text.
    const std::string base = "https://127.0.0.1:" + std::to_string(testkit::unused_port());
    std::jthread task([&, ch = std::move(channels)](std::stop_token stop) mutable {
        // The long interval leaves time for one poll only; the jthread's destructor then stops the
        // pause and joins.
        run_live_poll(stop, 3600, std::move(ch), base, live_client_http_options());
    });
    wait_for_poll(rx);
    EXPECT_EQ(rx.live.get(), std::nullopt);
    EXPECT_EQ(rx.raw.get(), std::nullopt);
    EXPECT_EQ(rx.error.get(), std::nullopt);
}

}  // namespace
}  // namespace lanewatch
