// lanewatch-demo-summoners: stands in for the summoner-data service on http://127.0.0.1:8787,
// answering GET /data/{region}/{riot id} for the players of the demo match.
// Run lanewatch with --url http://127.0.0.1:8787. To see a refused connection, simply do not
// start this program (or pass --refuse, which exits at once without listening).

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include <fmt/core.h>

#include "cli.hpp"
#include "demo_party.hpp"
#include "peer.hpp"

namespace {

using namespace lanewatch::demo_peer;

struct Config {
    int port = 8787;
    int fail_first = 0;
    bool html = false;
    int slow_ms = 0;
    bool refuse = false;
};

}  // namespace

int main(int argc, char** argv) {
    Config config;
    CLI::App app{"Demo summoner-data service: answers lookups for the players of the demo match."};
    add_port_option(app, config.port);
    app.add_option("--fail-first", config.fail_first, "Answer 503 to this many requests first")
        ->check(CLI::Range(0, 1000000))->capture_default_str();
    app.add_flag("--html", config.html, "Answer every lookup with an HTML page and status 200");
    app.add_option("--slow", config.slow_ms, "Wait this many milliseconds before each answer")
        ->check(CLI::Range(0, 3600000))->capture_default_str();
    app.add_flag("--refuse", config.refuse, "Exit at once without listening (connections are refused)");
    CLI11_PARSE(app, argc, argv);

    // This returns before anything is bound, so nothing holds the port, and the exit status is
    // still 0.
    if (config.refuse) {
        std::printf("lanewatch-demo-summoners: not listening; connections to 127.0.0.1:%d are refused\n", config.port);
        return 0;
    }

    // Declared before the server and the listener thread, so it outlives both; the request handler
    // captures it by reference and waits on it.
    Shutdown shutdown;
    StopOnSignal signals(shutdown);
    httplib::Server server;
    // Atomic because httplib runs handlers on several pool threads at once.
    std::atomic<int> failures_left{config.fail_first};
    // Built once before listening starts; handlers only read it, so they share it without a lock.
    const std::string answer = lanewatch::demo::demo_party_answer().dump(2);

    // The first group stops at the next slash and is not read, so every region gets the same
    // answer. The second takes the rest of the path.
    server.Get(R"(/data/([^/]+)/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
        if (config.slow_ms > 0) shutdown.wait_for(std::chrono::milliseconds(config.slow_ms));
        const std::string riot_id = req.matches[2];
        // fetch_sub returns the count before subtracting: with --fail-first 2, the first two
        // requests see 2 and 1 and get 503, and the third sees 0 and moves on. This test comes
        // first, so the 503s also precede the HTML page and the 404.
        if (failures_left.fetch_sub(1) > 0) {
            res.status = 503;
            res.set_content("service warming up", "text/plain");
        } else if (config.html) {
            res.status = 200;
            res.set_content("<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                            "<body><h1>Down for maintenance</h1></body></html>",
                            "text/html");
        } else if (!lanewatch::demo::in_demo_match(riot_id)) {
            res.status = 404;
            res.set_content(nlohmann::json{{"error", "no live game for " + riot_id}}.dump(), "application/json");
        } else {
            res.status = 200;
            res.set_content(answer, "application/json");
        }
        std::printf("GET %s -> %d\n", req.target.c_str(), res.status);
        // Without the flush, these lines would sit in the buffer when stdout is a pipe or a file.
        std::fflush(stdout);
    });

    // Binding comes before the listener thread and the printed address, so a port that cannot be
    // bound ends the program with status 1 and no address shown.
    if (auto bound = bind_loopback(server, config.port); !bound) {
        std::fprintf(stderr, "lanewatch-demo-summoners: %s\n", bound.error().c_str());
        return 1;
    }
    ServerThread listener(server);
    std::printf("lanewatch-demo-summoners: http://127.0.0.1:%d/data/{region}/{riot id}\n", config.port);
    std::fflush(stdout);

    shutdown.wait();
    listener.stop();
    return 0;
}
