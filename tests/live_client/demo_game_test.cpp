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

    // True once the demo accepts connections (it makes its certificate first); a busy
    // machine may take a while.
    bool wait_listening() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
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
    // 300 minutes at 600x: half a minute of real time before the match could be over.
    DemoGame game({"--loading", "0", "--speed", "600", "--length", "300"});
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
    testkit::ScratchDir dir;
    const auto cs_file = dir.path() / "true-cs";
    const auto file_cs = [&] {
        std::ifstream in(cs_file);
        std::int64_t cs = -1;
        in >> cs;
        return cs;
    };
    {
        // At 120x the file, rewritten every 100 ms, is seconds of game time behind or ahead of
        // an answer, minutes only if the machine stalls for seconds; the match lasts 15 s.
        DemoGame game({"--loading", "0", "--speed", "120", "--fail-every", "3", "--true-cs-file", cs_file.string()});
        ASSERT_TRUE(game.wait_listening());
        // Minutes into the match, so the counter has something to compare.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (file_cs() < 10 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(file_cs(), 10);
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
            // The file follows the same match clock.
            const std::int64_t exact = file_cs();
            ASSERT_GE(exact, 0) << poll;
            EXPECT_LT(std::abs(exact - live->state.active_cs), 40) << poll;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(cs_file));  // removed when the demo ends
}

}  // namespace
}  // namespace lanewatch
