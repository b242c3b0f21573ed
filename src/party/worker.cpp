#include "party/worker.hpp"

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <utility>
#include <variant>

#include "party/parse.hpp"
#include "party/request.hpp"
#include "party/roles.hpp"
#include "platform/thread.hpp"
#include "support/http.hpp"
#include "support/sleep.hpp"

namespace lanewatch {
namespace {

// The service may take as long as it needs to answer, so there is no overall time-out; only a
// transfer that receives nothing for a whole minute (a peer that accepted and went silent)
// is given up, and that attempt is retried like any failure. Services move behind
// redirects, which are followed as their other clients do.
constexpr std::chrono::milliseconds kConnectTimeout{std::chrono::seconds(5)};
constexpr std::chrono::seconds kStallTimeout{60};
constexpr int kMaxRedirects = 10;

class PartyWorker {
public:
    PartyWorker(std::string url, std::string region, PartyWorkerChannels channels, PartyWorkerOptions options)
        : url_(std::move(url)), region_(std::move(region)), channels_(std::move(channels)),
          options_(std::move(options)) {}

    void run(std::stop_token stop) {
        ensure_client();  // once at start; later attempts retry only if this failed
        while (!stop.stop_requested()) {
            const auto woke = channels_.requests.wait_changed(stop);
            if (woke != Receiver<std::optional<std::string>>::WaitResult::Changed || channels_.requests.closed()) return;
            const std::optional<std::string> key = channels_.requests.get_and_mark_seen();
            if (!key) continue;
            if (!look_up(*key, stop)) return;
        }
    }

private:
    enum class Attempt { Answered, Unreadable, Failed, Stopped };

    // Runs one lookup to its end. False when stop was requested on the way.
    bool look_up(const std::string& key, std::stop_token stop) {
        const std::string request_url = party_request_url(url_, region_, key);
        std::uint64_t delay = PARTY_INITIAL_DELAY_SECS;
        for (std::uint32_t attempt = 1;; ++attempt) {
            std::string failure;
            std::string body;
            switch (send(request_url, stop, body, failure)) {
                case Attempt::Stopped: return false;
                case Attempt::Answered: return finish(body);
                case Attempt::Unreadable:
                    publish(party_status::Error{"Failed to parse party data: " + failure});
                    return true;
                case Attempt::Failed: break;
            }
            if (attempt == PARTY_MAX_ATTEMPTS) {
                publish(party_status::Error{
                    "Party fetch failed after " + std::to_string(attempt) + " attempts: " + failure});
                return true;
            }
            publish(party_status::Retrying{attempt, PARTY_MAX_ATTEMPTS, delay});
            if (!sleep_for(stop, options_.delay_unit * static_cast<std::int64_t>(delay))) return false;
            delay = std::min(delay * 2, PARTY_MAX_DELAY_SECS);
        }
    }

    Attempt send(const std::string& request_url, std::stop_token stop, std::string& body, std::string& failure) {
        if (!ensure_client()) {
            failure = client_error_;
            return Attempt::Failed;
        }
        auto response = client_->get(request_url, {}, stop);
        if (!response) {
            const Error& error = response.error();
            if (error.is(HttpFailureKind::Stopped) || stop.stop_requested()) return Attempt::Stopped;
            failure = error.message();
            // An answer that started with a usable status but whose body broke off (or was
            // over the size cap) is an unreadable body: reported at once, not retried.
            if (error.code() && (*error.code() < 400 || *error.code() > 599)) return Attempt::Unreadable;
            return Attempt::Failed;
        }
        if (response->status >= 400 && response->status <= 599) {
            failure = describe_http_status(response->status, request_url);
            return Attempt::Failed;
        }
        body = std::move(response->body);
        return Attempt::Answered;
    }

    bool finish(const std::string& body) {
        auto game = parse_party_game(body);
        if (!game) {
            publish(party_status::Error{"Failed to parse party data: " + game.error().message()});
            return true;
        }
        // The read lock is held only while the roles are corrected, never across a wait.
        channels_.live.with_value([&](const std::optional<LiveState>& live) {
            if (live) apply_live_roles(*game, live->players);
        });
        publish(party_status::Loaded{std::move(*game)});
        return true;
    }

    bool ensure_client() {
        if (client_) return true;
        auto created = HttpClient::create(HttpOptions{
            .verify_tls = true,
            .ca_file = options_.ca_file,
            .connect_timeout = kConnectTimeout,
            .total_timeout = std::chrono::milliseconds(0),
            .stall_timeout = kStallTimeout,
            .max_redirects = kMaxRedirects,
        });
        if (!created) {
            client_error_ = "cannot create the HTTP client: " + created.error().message();
            return false;
        }
        client_.emplace(std::move(*created));
        return true;
    }

    void publish(PartyStatus status) { channels_.status.send(std::move(status)); }

    std::string url_;
    std::string region_;
    PartyWorkerChannels channels_;
    PartyWorkerOptions options_;
    std::optional<HttpClient> client_;
    std::string client_error_;
};

}  // namespace

std::jthread spawn_party_worker(std::string url, std::string region, PartyWorkerChannels channels) {
    return spawn_party_worker(std::move(url), std::move(region), std::move(channels), PartyWorkerOptions{});
}

std::jthread spawn_party_worker(std::string url, std::string region, PartyWorkerChannels channels,
                                PartyWorkerOptions options) {
    return platform::start_thread([worker = PartyWorker(std::move(url), std::move(region), std::move(channels),
                                              std::move(options))](std::stop_token stop) mutable {
        worker.run(std::move(stop));
    });
}

}  // namespace lanewatch
