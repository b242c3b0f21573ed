// The demo game client binary against the real fetch: what the dashboard sees from it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "live_client/fetch.hpp"
#include "live_client/poll.hpp"
#include "testkit/testkit.hpp"

extern char** environ;

namespace lanewatch {
namespace {

class DemoGame {
public:
    explicit DemoGame(std::vector<std::string> args) : port_(testkit::unused_port()) {
        args.insert(args.begin(), {LANEWATCH_DEMO_GAME, "--port", std::to_string(port_)});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    ~DemoGame() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    std::string base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

    // True once the demo accepts connections (it makes its certificate first).
    bool wait_listening() const {
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port_));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

private:
    int port_;
    pid_t pid_ = -1;
};

class DemoGameFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(http_global_init().has_value()); }

    FetchOutcome first_answer(const DemoGame& game) {
        EXPECT_TRUE(game.wait_listening());
        auto client = HttpClient::create(live_client_http_options());
        EXPECT_TRUE(client.has_value());
        return fetch_live(*client, {}, game.base_url());
    }
};

TEST_F(DemoGameFetch, ServesAMatchTheDashboardReads) {
    DemoGame game({"--loading", "0", "--speed", "600"});
    ASSERT_TRUE(game.wait_listening());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a minute into the match
    const auto outcome = first_answer(game);
    const auto* live = std::get_if<fetch::Live>(&outcome);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->state.active_name, "Lanewatcher#EUW");
    EXPECT_EQ(live->state.players.size(), 10u);
    EXPECT_EQ(live->state.phase, GamePhase::InProgress);
    EXPECT_FALSE(live->state.events.empty());
}

TEST_F(DemoGameFetch, MisbehavingModes) {
    {
        DemoGame game({"--garbage"});
        const auto outcome = first_answer(game);
        ASSERT_TRUE(std::holds_alternative<fetch::Failed>(outcome));
        EXPECT_EQ(std::get<fetch::Failed>(outcome).message,
                  "Invalid JSON from Live Client API: error decoding response body");
    }
    {
        DemoGame game({"--loading", "60"});
        const auto outcome = first_answer(game);
        ASSERT_TRUE(std::holds_alternative<fetch::Live>(outcome));
        EXPECT_EQ(std::get<fetch::Live>(outcome).state.phase, GamePhase::Loading);
    }
    {
        DemoGame game({"--status", "503"});
        EXPECT_TRUE(std::holds_alternative<fetch::NoGame>(first_answer(game)));
    }
}

TEST_F(DemoGameFetch, FailsEveryNthPollOfAMatchAndKeepsTheExactCsInAFile) {
    testkit::TempDir dir;
    const auto cs_file = dir.path() / "true-cs";
    {
        DemoGame game({"--loading", "0", "--speed", "600", "--fail-every", "3", "--true-cs-file", cs_file.string()});
        ASSERT_TRUE(game.wait_listening());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // minutes into the match
        auto client = HttpClient::create(live_client_http_options());
        ASSERT_TRUE(client.has_value());
        for (int poll = 1; poll <= 6; ++poll) {
            const auto outcome = fetch_live(*client, {}, game.base_url());
            if (poll % 3 == 0) {
                ASSERT_TRUE(std::holds_alternative<fetch::Failed>(outcome)) << poll;
                EXPECT_EQ(std::get<fetch::Failed>(outcome).message,
                          "Invalid JSON from Live Client API: error decoding response body");
                continue;
            }
            const auto* live = std::get_if<fetch::Live>(&outcome);
            ASSERT_NE(live, nullptr) << poll;
            // The file follows the same match clock (it is rewritten every 100 ms, the clock
            // runs 600 times as fast, so allow a few steps either way).
            std::ifstream in(cs_file);
            std::int64_t exact = -1;
            ASSERT_TRUE(in >> exact) << poll;
            EXPECT_LT(std::abs(exact - live->state.active_cs), 40) << poll;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(cs_file));  // removed when the demo ends
}

}  // namespace
}  // namespace lanewatch
