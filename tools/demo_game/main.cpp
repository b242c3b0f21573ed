// lanewatch-demo-game: stands in for the game client's Live Client Data API on
// https://127.0.0.1:2999 and replays a synthetic match, so the dashboard can be run and
// tested without the game.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/core.h>

#include "cli.hpp"
#include "demo_match.hpp"
#include "peer.hpp"
#include "schedule.hpp"
#include "self_signed.hpp"

namespace {

using namespace lanewatch::demo;
using namespace lanewatch::demo_peer;
using Clock = std::chrono::steady_clock;

// Zero in status and fail_every means that the fault is off. Their options accept only 100 to 599
// and 2 to 1000000, so the command line cannot set a value that reads as off by accident.
struct Config {
    int port = 2999;
    double speed = 10.0;
    double length_minutes = 30.0;
    double start_minutes = 0.0;
    double loading_seconds = 5.0;
    double ended_seconds = 5.0;
    double no_game_seconds = 20.0;
    std::string after_end = "404";
    bool loop = false;
    bool garbage = false;
    bool hang = false;
    int status = 0;
    int fail_every = 0;
    std::string true_cs_file;
    std::uint32_t seed = 2999;
};

// The match being replayed; looping builds the next one when it starts.
class MatchHolder {
public:
    // The holder keeps a reference, so the Config must outlive it; main declares its config first
    // for this reason.
    explicit MatchHolder(const Config& config) : config_(config) {}
    // Request handlers and the main loop both call this, so the lock covers the check and the
    // rebuild together. Only one match is cached. The number is added to the seed, so with seed
    // 2999 the first match uses 2999 and the next one 3000. The shared pointer keeps a replaced
    // match alive for a request that is still reading from it.
    std::shared_ptr<const DemoMatch> get(std::uint64_t number) {
        std::lock_guard lock(mutex_);
        if (!match_ || number_ != number) {
            match_ = std::make_shared<const DemoMatch>(MatchOptions{
                config_.seed + static_cast<std::uint32_t>(number), config_.length_minutes * 60.0});
            number_ = number;
        }
        return match_;
    }

private:
    const Config& config_;
    std::mutex mutex_;
    std::shared_ptr<const DemoMatch> match_;
    std::uint64_t number_ = 0;
};

// Replaces the file's content with the value and a newline in one step, so a reader never
// sees a half-written number.
bool write_value_file(const std::string& path, std::int64_t value) {
    // The partial file sits beside the target, so the rename stays within one file system and can
    // replace the target in a single step.
    const std::string partial = path + ".partial";
    std::FILE* f = std::fopen(partial.c_str(), "w");
    if (f == nullptr) return false;
    const bool written = std::fprintf(f, "%lld\n", static_cast<long long>(value)) > 0;
    // The close comes first in the condition so that it happens even after a failed print. Its
    // result counts too, because buffered output may fail only when it is flushed here.
    if (std::fclose(f) != 0 || !written) return false;
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// One open HTTPS endpoint. The constructor reports failure through the error string and leaves
// ok() false, so callers check ok() first, then add routes, then call start().
class Listener {
public:
    Listener(const CertFiles& cert, int port, std::string& error)
        : server_(cert.cert_file.c_str(), cert.key_file.c_str()) {
        if (!server_.is_valid()) {
            error = "cannot set up TLS with the generated certificate";
            return;
        }
        // A dashboard polls over and over; a high limit lets it keep one TLS connection for many
        // requests instead of repeating the handshake.
        server_.set_keep_alive_max_count(1000);
        if (auto bound = bind_loopback(server_, port); !bound) {
            error = bound.error();
            return;
        }
        ok_ = true;
    }
    httplib::Server& routes() { return server_; }
    bool ok() const { return ok_; }
    void start() { thread_.emplace(server_); }

private:
    httplib::SSLServer server_;
    // Declared after server_, so it is destroyed first, while the server it was given still
    // exists.
    std::optional<ServerThread> thread_;
    bool ok_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    Config config;
    CLI::App app{"Demo game client: serves a replayed match on the Live Client Data API."};
    add_port_option(app, config.port);
    app.add_option("--speed", config.speed, "Game seconds per real second")
        ->check(CLI::Range(0.01, 10000.0))->capture_default_str();
    app.add_option("--length", config.length_minutes, "Match length in minutes of game time")
        ->check(CLI::Range(0.1, 600.0))->capture_default_str();
    app.add_option("--start", config.start_minutes,
                   "Minutes of game time already played when the match is first served (as when the dashboard "
                   "starts during a match)")
        ->check(CLI::Range(0.0, 600.0))->capture_default_str();
    app.add_option("--loading", config.loading_seconds, "Real seconds of loading screen")
        ->check(CLI::Range(0.0, 3600.0))->capture_default_str();
    app.add_option("--ended", config.ended_seconds, "Real seconds the finished match is still served")
        ->check(CLI::Range(0.0, 3600.0))->capture_default_str();
    app.add_option("--no-game", config.no_game_seconds, "Real seconds without a game after the match")
        ->check(CLI::Range(0.0, 3600.0))->capture_default_str();
    app.add_option("--after-end", config.after_end,
                   "Without a game: answer 404, or refuse connections (stop listening)")
        ->check(CLI::IsMember({"404", "refuse"}))->capture_default_str();
    app.add_flag("--loop", config.loop, "Start a new match after the time without a game");
    app.add_flag("--garbage", config.garbage, "Always answer 200 with a body that is not JSON");
    app.add_flag("--hang", config.hang, "Accept requests and never answer them");
    app.add_option("--status", config.status, "Always answer with this HTTP status")->check(CLI::Range(100, 599));
    app.add_option("--fail-every", config.fail_every,
                   "During a match, answer every Nth request with a body that is not JSON (a failed poll)")
        ->check(CLI::Range(2, 1000000));
    app.add_option("--true-cs-file", config.true_cs_file,
                   "Keep the active player's exact CS in this file (what the game's counter shows)");
    app.add_option("--seed", config.seed, "Seed of the synthetic match")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    Shutdown shutdown;
    StopOnSignal signals(shutdown);

    std::string error;
    const auto cert = make_cert_files(error);
    if (!cert) {
        std::fprintf(stderr, "lanewatch-demo-game: %s\n", error.c_str());
        return 1;
    }

    // The command line takes minutes for the match length and start, while the schedule counts in
    // seconds. With the defaults, 30 minutes become 1800 game seconds, which at speed 10 run for
    // 180 real seconds.
    ScheduleOptions schedule;
    schedule.loading_seconds = config.loading_seconds;
    schedule.speed = config.speed;
    schedule.length_seconds = config.length_minutes * 60.0;
    schedule.start_seconds = config.start_minutes * 60.0;
    schedule.ended_seconds = config.ended_seconds;
    schedule.no_game_seconds = config.no_game_seconds;
    schedule.loop = config.loop;
    const bool refuse = config.after_end == "refuse";
    const auto started = Clock::now();
    // Handlers and the main loop both derive the stage from this one start time, so they agree
    // without sharing any state. The steady clock keeps the replay unaffected by changes to the
    // system time.
    auto now = [&] {
        return moment_at(schedule, std::chrono::duration<double>(Clock::now() - started).count());
    };
    MatchHolder matches(config);

    // Atomic because the server may run handlers on several threads at once.
    std::atomic<std::uint64_t> match_requests{0};
    // The order of the checks sets the priority: hang, then fixed status, then garbage. These
    // three ignore the schedule and apply in every stage. The lambda captures locals of main by
    // reference, so the listener must be gone before they are.
    auto handler = [&](const httplib::Request&, httplib::Response& res) {
        if (config.hang) {
            // Waits in half-second slices until shutdown is requested, so that a hanging request
            // cannot block the join of the server's threads at exit.
            while (shutdown.wait_for(std::chrono::milliseconds(500))) {
            }
            res.status = 503;
            return;
        }
        if (config.status != 0) {
            res.status = config.status;
            res.set_content(fmt::format("{{\"errorCode\":\"DEMO\",\"httpStatus\":{}}}", config.status),
                            "application/json");
            return;
        }
        if (config.garbage) {
            res.set_content("<html><body>Loading...</body></html>", "application/json");
            return;
        }
        const Moment m = now();
        if (m.stage == Stage::NoGame) {
            res.status = 404;
            res.set_content(R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404,"message":"No game"})",
                            "application/json");
            return;
        }
        // The counter moves only when the option is set and a match is being served, loading
        // screen included. With a value of 3, requests 3, 6 and 9 get the broken body.
        if (config.fail_every > 0 && ++match_requests % static_cast<std::uint64_t>(config.fail_every) == 0) {
            std::printf("request %llu: answered with a broken body\n",
                        static_cast<unsigned long long>(match_requests.load()));
            std::fflush(stdout);
            res.set_content("{\"activePlayer\": ", "application/json");
            return;
        }
        res.set_content(matches.get(m.match)->answer(m.game_time).dump(4), "application/json");
    };

    std::printf("lanewatch-demo-game: https://127.0.0.1:%d/liveclientdata/allgamedata (speed %gx, %g min)\n",
                config.port, config.speed, config.length_minutes);
    // Output to a pipe is normally held back in a buffer; flushing lets a script that waits for
    // this line see it at once.
    std::fflush(stdout);

    int exit_code = 0;
    std::unique_ptr<Listener> listener;
    // Empty at first, so the first pass through the loop reports its stage whatever it is.
    std::optional<Stage> last_stage;
    std::uint64_t last_match = 0;
    // A starting value that no creep score takes, so that a score of 0 is written too.
    std::int64_t last_true_cs = -1;
    while (!shutdown.requested()) {
        const Moment m = now();
        // The match number is compared as well, since a new match can begin in the same stage as
        // the last one seen. Printed numbers start at 1, internal ones at 0.
        if (!last_stage || *last_stage != m.stage || last_match != m.match) {
            std::printf("match %llu: %s\n", static_cast<unsigned long long>(m.match + 1), stage_name(m.stage));
            std::fflush(stdout);
            last_stage = m.stage;
            last_match = m.match;
        }
        // Between matches the counter keeps the last match's final value, as the game's end
        // screen would, until the next match's loading screen.
        if (!config.true_cs_file.empty() && m.stage != Stage::NoGame) {
            const std::int64_t cs = matches.get(m.match)->active_true_cs(m.game_time);
            if (cs != last_true_cs) {
                if (!write_value_file(config.true_cs_file, cs)) {
                    std::fprintf(stderr, "lanewatch-demo-game: cannot write %s\n", config.true_cs_file.c_str());
                }
                last_true_cs = cs;
            }
        }
        // The port stays open in every stage when a fixed fault is chosen. Otherwise it closes
        // only in the stage without a game, and only with "refuse"; with "404" the handler answers
        // instead.
        const bool listen = config.hang || config.garbage || config.status != 0 || !(refuse && m.stage == Stage::NoGame);
        // With "refuse" and no further match to come, nothing is left to serve, so the program
        // ends by itself. With "404" it keeps answering until it is told to stop.
        if (refuse && m.finished && !listen) break;
        if (listen && !listener) {
            // A fresh listener is built each time the port reopens, as after a looped gap with
            // "refuse". The same certificate files are read again, so they must stay on disk until
            // the loop is over.
            listener = std::make_unique<Listener>(*cert, config.port, error);
            if (!listener->ok()) {
                std::fprintf(stderr, "lanewatch-demo-game: %s\n", error.c_str());
                listener.reset();
                // Leaves through the shared cleanup below, so the certificate folder is still
                // removed when the port cannot be opened.
                exit_code = 1;
                break;
            }
            // The route is added before the server starts, so no early request can meet a server
            // without it.
            listener->routes().Get("/liveclientdata/allgamedata", handler);
            listener->start();
        } else if (!listen && listener) {
            listener.reset();
        }
        // Sets how closely the loop follows the schedule: stage changes, the port and the CS file
        // lag by about a tenth of a second.
        shutdown.wait_for(std::chrono::milliseconds(100));
    }
    shutdown.request();  // releases hanging handlers before the listener joins them
    listener.reset();
    remove_cert_files(*cert);
    if (!config.true_cs_file.empty()) std::remove(config.true_cs_file.c_str());
    return exit_code;
}
