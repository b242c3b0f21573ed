/*
 * Runs fetch_live against local HTTPS servers and checks how each kind of answer is classified: a
 * live game, no game, or a failed poll with its exact message. A connection that can't be set up
 * or a status outside 2xx means no game, while a bad body under a 2xx status or a time-out after
 * connecting means failure. Most tests script the status and body; the others cut the body short,
 * withhold the answer or stall the handshake.
 */
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "live_client/fetch.hpp"
#include "live_client/poll.hpp"
#include "testkit/testkit.hpp"

namespace lanewatch {
namespace {

using testkit::LoopbackServer;
using json = nlohmann::json;

// The active player's name and tag match the one listed player, which is where the expected active
// CS of 10 comes from. The zeta key is there to show that unknown keys survive in the document.
constexpr const char* valid_body = R"({"gameData": {"gameTime": 62.5, "gameMode": "CLASSIC", "zeta": 1},
  "activePlayer": {"riotIdGameName": "Sona Main", "riotIdTagLine": "EUW"},
  "allPlayers": [{"riotIdGameName": "Sona Main", "riotIdTagLine": "EUW", "scores": {"creepScore": 10}}]})";

// The full address fetch_live requests for this server, needed because the time-out message quotes
// it with the path.
std::string url_of(const LoopbackServer& server) {
    return server.base_url() + "/liveclientdata/allgamedata";
}

// Answers the game client's path with whatever the test set last.
class ScriptedServer {
public:
    // The handler keeps a pointer to this object, so the object must stay where it was built; the
    // mutex member already rules out copying and moving.
    ScriptedServer() : server_(LoopbackServer::https()) {
        server_->routes().Get("/liveclientdata/allgamedata", [this](const httplib::Request&, httplib::Response& res) {
            // Requests are handled on the server's threads while the test thread calls answer(),
            // so status and body are read together under the lock and never from two different
            // scripts.
            std::lock_guard lock(mutex_);
            res.status = status_;
            res.set_content(body_, "application/json");
        });
        server_->start();
    }
    void answer(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    std::string base_url() const { return server_->base_url(); }

private:
    std::mutex mutex_;
    int status_ = 200;
    std::string body_;
    // Declared last and so destroyed first, while the mutex and body its handler uses still exist.
    std::unique_ptr<LoopbackServer> server_;
};

class LiveFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(http_global_init().has_value()); }

    // Starts from the options used for live polling and changes only the total time-out, so the
    // tests exercise the rest of the configuration as it is.
    HttpClient client(std::chrono::milliseconds total = std::chrono::seconds(10)) {
        HttpOptions options = live_client_http_options();
        options.total_timeout = total;
        auto created = HttpClient::create(options);
        EXPECT_TRUE(created.has_value());
        return std::move(*created);
    }
};

TEST_F(LiveFetch, AnswerOfARunningGameGivesStateAndWholeDocument) {
    ScriptedServer server;
    server.answer(200, std::string(valid_body) + " \r\n\t ");
    auto c = client();
    const auto outcome = fetch_live(c, {}, server.base_url());
    const auto* live = std::get_if<fetch::Live>(&outcome);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->state.active_name, "Sona Main#EUW");
    EXPECT_EQ(live->state.active_cs, 10);
    EXPECT_EQ(live->state.phase, GamePhase::InProgress);
    // The whole body, including keys the model ignores, with members sorted by key.
    EXPECT_EQ(live->document, json::parse(valid_body));
    // Comparing json objects ignores the order in which members were sent; only the dumped text
    // shows that gameMode now precedes gameTime.
    EXPECT_EQ(live->document["gameData"].dump(), R"({"gameMode":"CLASSIC","gameTime":62.5,"zeta":1})");
}

TEST_F(LiveFetch, NoGameWhenNothingListensOrTheStatusIsNotSuccess) {
    auto c = client();
    EXPECT_TRUE(std::holds_alternative<fetch::NoGame>(
        fetch_live(c, {}, "https://127.0.0.1:" + std::to_string(testkit::unused_port()))));
    ScriptedServer server;
    // 300 is the first status past the 2xx range, and the 302 counts as no game like the rest.
    for (int status : {404, 503, 302, 500, 300}) {
        server.answer(status, valid_body);  // the body is not looked at
        EXPECT_TRUE(std::holds_alternative<fetch::NoGame>(fetch_live(c, {}, server.base_url()))) << status;
    }
    // HTTP gives a 204 no body, so there is nothing to decode and the poll fails instead of
    // reporting no game.
    server.answer(204, valid_body);  // any 2xx counts as an answer
    EXPECT_TRUE(std::holds_alternative<fetch::Failed>(fetch_live(c, {}, server.base_url())));
}

TEST_F(LiveFetch, BodiesThatAreNotOneJsonValueOrDoNotFitTheModel) {
    const std::string invalid_json = "Invalid JSON from Live Client API: error decoding response body";
    const std::string bad_shape = "Unexpected Live Client API response shape";
    // The first five are not exactly one JSON value: trailing text or a second value counts, and
    // the 40-character cut ends inside the gameMode key. The last three parse but do not fit the
    // model; the final one lacks allPlayers.
    const std::pair<std::string, std::string> cases[] = {
        {"<html>Loading...</html>", invalid_json},
        {"", invalid_json},
        {std::string(valid_body) + " x", invalid_json},
        {std::string(valid_body) + "{}", invalid_json},
        {std::string(valid_body).substr(0, 40), invalid_json},
        {"{}", bad_shape},
        {"[]", bad_shape},
        {R"({"activePlayer": {}, "gameData": {"gameTime": 1}})", bad_shape},
    };
    auto c = client();
    ScriptedServer server;
    for (const auto& [body, message] : cases) {
        server.answer(200, body);
        const auto outcome = fetch_live(c, {}, server.base_url());
        const auto* failed = std::get_if<fetch::Failed>(&outcome);
        ASSERT_NE(failed, nullptr) << body;
        EXPECT_EQ(failed->message, message) << body;
    }
}

// The status line came, then the connection closed mid-body.
TEST_F(LiveFetch, ABodyThatBreaksOffIsUndecodableOrNoGameByItsStatus) {
    auto server = LoopbackServer::https();
    for (int status : {200, 404}) {
        // fetch_live appends its path to the base URL, so a status prefix in the base URL selects
        // the route.
        server->routes().Get("/" + std::to_string(status) + "/liveclientdata/allgamedata",
                             [status](const httplib::Request&, httplib::Response& res) {
                                 res.status = status;
                                 // Promises 1000 bytes but sends 12; returning false then makes
                                 // httplib abandon the response.
                                 res.set_content_provider(
                                     1000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         sink.write("{\"gameData\":", 12);
                                         return false;
                                     });
                             });
    }
    server->start();
    auto c = client();
    const auto cut = fetch_live(c, {}, server->base_url() + "/200");
    const auto* failed = std::get_if<fetch::Failed>(&cut);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message, "Invalid JSON from Live Client API: error decoding response body");
    // The same broken body under a 404 is no failure, because the status alone settles the
    // outcome.
    EXPECT_TRUE(std::holds_alternative<fetch::NoGame>(fetch_live(c, {}, server->base_url() + "/404")));
}

// A game client that accepts the request and never answers must not hold up polling.
TEST_F(LiveFetch, AnAnswerThatNeverComesIsAFailedPollOnceTheTimeOutPasses) {
    auto server = LoopbackServer::https();
    // The handler can't hold a copy of the unique_ptr, so it borrows the server that owns it.
    LoopbackServer* raw = server.get();
    server->routes().Get("/liveclientdata/allgamedata", [raw](const httplib::Request&, httplib::Response& res) {
        // Far longer than the client's one-second limit, so the client gives up first.
        testkit::sleep_unless_stopping(*raw, std::chrono::minutes(5));
        res.set_content(valid_body, "application/json");
    });
    server->start();
    // Room for the handshake on a busy machine: a timed-out handshake would be no game.
    auto c = client(std::chrono::seconds(1));
    const auto outcome = fetch_live(c, {}, server->base_url());
    const auto* failed = std::get_if<fetch::Failed>(&outcome);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message, "error sending request for url (" + url_of(*server) + ")");
}

// A peer that takes the connection but never completes the TLS handshake is a connection
// that could not be set up: no game, and no waiting beyond the time-out.
TEST_F(LiveFetch, APeerThatStallsTheHandshakeIsNoGame) {
    testkit::SilentServer silent;
    HttpOptions options = live_client_http_options();
    // Only the connection limit is shortened, which the fixture's client() can't do, so the stall
    // is cut off while still connecting.
    options.connect_timeout = std::chrono::milliseconds(300);
    auto c = HttpClient::create(options);
    ASSERT_TRUE(c.has_value());
    EXPECT_TRUE(std::holds_alternative<fetch::NoGame>(
        fetch_live(*c, {}, "https://127.0.0.1:" + std::to_string(silent.port()))));
}

}  // namespace
}  // namespace lanewatch
