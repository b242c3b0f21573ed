/*
 * Runs the party worker on its own thread against a fake HTTP service on loopback, and checks both
 * the statuses it publishes and the requests it makes. A test starts a server, builds a Harness on
 * its URL, sends a key and collects statuses up to the first Loaded or Error. Handlers run on the
 * server's threads, so whatever they share with the test is behind a mutex or atomic. The Harness
 * is declared after the server it uses, so the worker is joined before that server goes away.
 * Delay units of milliseconds keep the retry schedule in proportion while the tests run fast.
 */
#include "party/worker.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/http.hpp"
#include "testkit/testkit.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both members are BOTTOM, so the live-role test can see one role corrected and the other kept.
constexpr const char* kGameBody = R"({"teams": [{"id": 100, "name": "blue", "members": [
    {"riot_id": "Sona Main#EUW", "champion": {"id": 37, "name": "Sona"}, "role": "BOTTOM"},
    {"riot_id": "Kestrel#7731", "champion": {"id": 222, "name": "Jinx"}, "role": "BOTTOM"}]}]})";

// What the fake service saw: raw request targets and when they arrived.
struct Seen {
    std::mutex lock;
    std::vector<std::string> targets;
    std::vector<Clock::time_point> times;

    // Both lists grow under one lock, so targets[i] and times[i] belong to the same request.
    void add(const httplib::Request& req) {
        std::lock_guard g(lock);
        targets.push_back(req.target);
        times.push_back(Clock::now());
    }
    // Returns a copy, so the caller can compare it while handlers keep adding.
    std::vector<std::string> snapshot() {
        std::lock_guard g(lock);
        return targets;
    }
};

// The worker wired to channels the test holds, as the application holds them.
struct Harness {
    std::pair<Sender<std::optional<std::string>>, Receiver<std::optional<std::string>>> requests =
        make_channel<std::optional<std::string>>(std::nullopt);
    std::pair<Sender<std::optional<PartyStatus>>, Receiver<std::optional<PartyStatus>>> status =
        make_channel<std::optional<PartyStatus>>(std::nullopt);
    std::pair<Sender<std::optional<LiveState>>, Receiver<std::optional<LiveState>>> live =
        make_channel<std::optional<LiveState>>(std::nullopt);
    // Declared last and so destroyed first: the jthread destructor requests a stop and joins while
    // the channels above still exist.
    std::jthread worker;

    Harness(const std::string& url, PartyWorkerOptions options, std::string region = "EUW1") {
        // The worker gets the receiving ends for requests and live state and the sending end for
        // statuses; the test uses the opposite ends.
        worker = spawn_party_worker(url, std::move(region),
                                    PartyWorkerChannels{requests.second, status.first, live.second}, std::move(options));
    }

    void request(std::optional<std::string> key) { requests.first.send(std::move(key)); }

    // The next published status; fails the test after `timeout`.
    std::optional<PartyStatus> next(std::chrono::milliseconds timeout = 10s) {
        using Wait = Receiver<std::optional<PartyStatus>>::WaitResult;
        // A default stop_token never signals a stop. A wait that ends without a change returns
        // nullopt, so the caller has to check for it.
        if (status.second.wait_changed_for(std::stop_token{}, timeout) != Wait::Changed) return std::nullopt;
        return status.second.get_and_mark_seen();
    }

    // Statuses until (and including) the first Loaded or Error.
    std::vector<PartyStatus> until_outcome(std::chrono::milliseconds timeout = 20s) {
        std::vector<PartyStatus> out;
        while (auto s = next(timeout)) {
            out.push_back(*s);
            if (std::holds_alternative<party_status::Loaded>(*s) || std::holds_alternative<party_status::Error>(*s)) break;
        }
        return out;
    }
};

// delay_unit scales the real waits but not the reported numbers: at 20ms a delay of 5 lasts 100ms,
// and the status still says 5.
PartyWorkerOptions options(std::chrono::milliseconds delay_unit, std::string ca_file = {}) {
    PartyWorkerOptions o;
    o.delay_unit = delay_unit;
    o.ca_file = std::move(ca_file);
    return o;
}

// Accepts any status, so a failed check can print it without first testing its type.
std::string error_text(const PartyStatus& s) {
    const auto* e = std::get_if<party_status::Error>(&s);
    return e ? e->message : "<not an error>";
}

class PartyWorkerTest : public ::testing::Test {
protected:
    // Runs once before the first test of the fixture, and so before a Harness here starts its
    // worker.
    static void SetUpTestSuite() { ASSERT_TRUE(http_global_init()); }
};

TEST_F(PartyWorkerTest, ServiceDownForTheWholeLookupRetriesSixTimesThenFails) {
    auto server = testkit::LoopbackServer::http();
    Seen seen;
    server->routes().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        seen.add(req);
        res.status = 503;
        res.set_content("down", "text/plain");
    });
    server->start();

    // A status channel holds only the latest value, so each wait must give the test time to read
    // one status before the next replaces it. The shortest wait here is 5 * 20ms = 100ms.
    const auto unit = 20ms;
    Harness h(server->base_url(), options(unit));
    h.request("Sona Main#EUW");
    const auto statuses = h.until_outcome();

    // Waits between attempts, in delay units: six waits separate seven attempts, so six Retrying
    // statuses come before the final Error.
    const std::uint64_t delays[] = {5, 10, 20, 40, 60, 60};
    ASSERT_EQ(statuses.size(), 7u);
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(statuses[i], PartyStatus(party_status::Retrying{i + 1, 7, delays[i]})) << "status " << i;
    }
    const std::string url = server->base_url() + "/data/EUW1/Sona%20Main%23EUW";
    EXPECT_EQ(error_text(statuses[6]),
              "Party fetch failed after 7 attempts: HTTP status 503 Service Unavailable for url (" + url + ")");

    std::lock_guard g(seen.lock);
    ASSERT_EQ(seen.targets.size(), 7u);
    for (std::size_t i = 1; i < 7; ++i) {
        // Only lower bounds are checked, since a busy machine can stretch a gap. Attempt 2 must
        // arrive at least 100ms after attempt 1.
        EXPECT_GE(seen.times[i] - seen.times[i - 1], delays[i - 1] * unit) << "gap before attempt " << i + 1;
    }
    // 5 + 10 + 20 + 40 + 60 + 60 = 195 units, which is 3.9 seconds at 20ms.
    EXPECT_GE(seen.times[6] - seen.times[0], 195 * unit);
}

TEST_F(PartyWorkerTest, TransportFailuresAreRetriedAndCertificatesAreChecked) {
    // Nothing listening, and an HTTPS server whose certificate nobody trusts.
    auto untrusted = testkit::LoopbackServer::https();
    // The body is a valid game, so if the worker skipped the certificate check the result would be
    // Loaded and the test would fail.
    untrusted->routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kGameBody, "application/json");
    });
    untrusted->start();
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(testkit::unused_port()), untrusted->base_url()}) {
        // No CA file is passed, unlike in the HTTPS recovery test. With 1ms units, Retrying
        // statuses may be replaced before they are read, so only the last one is checked.
        Harness h(url, options(1ms));
        h.request("A#1");
        const auto statuses = h.until_outcome();
        ASSERT_FALSE(statuses.empty()) << url;
        const std::string text = error_text(statuses.back());
        EXPECT_TRUE(text.starts_with("Party fetch failed after 7 attempts: ")) << text;
        // The text must go on after the prefix with some reason, whose wording is left open.
        EXPECT_GT(text.size(), std::string("Party fetch failed after 7 attempts: ").size()) << text;
    }
}

TEST_F(PartyWorkerTest, RecoversAfterTwoFailuresOverHttps) {
    auto server = testkit::LoopbackServer::https();
    Seen seen;
    server->routes().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        seen.add(req);
        // The request is recorded before the count is read, so the first and second see 1 and 2
        // and fail, and the third gets the game.
        if (seen.snapshot().size() <= 2) {
            res.status = 503;
            return;
        }
        res.set_content(kGameBody, "application/json");
    });
    server->start();
    const auto* cert = server->cert();
    ASSERT_NE(cert, nullptr);

    // Handing the server's own certificate to the client as its CA file is what makes the
    // connection acceptable.
    Harness h(server->base_url(), options(10ms, cert->cert_file.string()));
    h.request("Sona Main#EUW");
    const auto statuses = h.until_outcome();
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], PartyStatus(party_status::Retrying{1, 7, 5}));
    EXPECT_EQ(statuses[1], PartyStatus(party_status::Retrying{2, 7, 10}));
    ASSERT_TRUE(std::holds_alternative<party_status::Loaded>(statuses[2])) << error_text(statuses[2]);
    EXPECT_EQ(std::get<party_status::Loaded>(statuses[2]).game.teams.at(0).members.size(), 2u);
    EXPECT_EQ(seen.snapshot(), std::vector<std::string>(3, "/data/EUW1/Sona%20Main%23EUW"));
}

TEST_F(PartyWorkerTest, FollowsAServiceThatMoved) {
    auto server = testkit::LoopbackServer::http();
    Seen seen;
    server->routes().Get(R"(/data/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        seen.add(req);
        res.status = 308;
        // The Location is a path without a host, so it resolves against the same server.
        // req.target is still percent-encoded, so %20 and %23 survive the move.
        res.set_header("Location", "/v2" + req.target);
    });
    server->routes().Get(R"(/v2/data/.*)", [&](const httplib::Request& req, httplib::Response& res) {
        seen.add(req);
        res.set_content(kGameBody, "application/json");
    });
    server->start();

    Harness h(server->base_url(), options(1ms));
    h.request("Sona Main#EUW");
    const auto statuses = h.until_outcome();
    // A followed redirect is part of one attempt: no Retrying status comes before Loaded.
    ASSERT_EQ(statuses.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<party_status::Loaded>(statuses[0])) << error_text(statuses[0]);
    EXPECT_EQ(seen.snapshot(),
              (std::vector<std::string>{"/data/EUW1/Sona%20Main%23EUW", "/v2/data/EUW1/Sona%20Main%23EUW"}));
}

TEST_F(PartyWorkerTest, UnusableAnswersFailAtOnceWithoutRetry) {
    struct Case {
        int status;
        const char* body;
        const char* type;
    };
    // None of these counts as the service being down. The 302 has no Location to follow, so its
    // body goes to the parser like the others, and the empty 204 fails there too.
    const Case cases[] = {
        {200, "<!DOCTYPE html><html><body>Maintenance</body></html>", "text/html"},
        {204, "", "text/plain"},
        {302, R"({"teams": [)", "application/json"},
    };
    for (const Case& c : cases) {
        auto server = testkit::LoopbackServer::http();
        std::atomic<int> hits{0};
        server->routes().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.status = c.status;
            if (*c.body) res.set_content(c.body, c.type);
        });
        server->start();
        Harness h(server->base_url(), options(1ms));
        h.request("A#1");
        const auto statuses = h.until_outcome();
        ASSERT_EQ(statuses.size(), 1u) << c.status;
        EXPECT_TRUE(error_text(statuses[0]).starts_with("Failed to parse party data: syntax error at byte "))
            << error_text(statuses[0]);
        EXPECT_EQ(hits.load(), 1) << c.status;
    }
}

// A 200 whose body breaks off cannot be read: that is not the service being down.
TEST_F(PartyWorkerTest, ABodyThatBreaksOffIsUnreadableAndNotRetried) {
    auto server = testkit::LoopbackServer::http();
    std::atomic<int> hits{0};
    server->routes().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        // Announces 1000 bytes, sends 11 and returns false, which ends the transfer early. The
        // client sees a 200 status but never the full body.
        res.set_content_provider(1000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
            sink.write(R"({"teams": [)", 11);
            return false;
        });
    });
    server->start();
    Harness h(server->base_url(), options(1ms));
    h.request("A#1");
    const auto statuses = h.until_outcome();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(error_text(statuses[0]).starts_with("Failed to parse party data: ")) << error_text(statuses[0]);
    EXPECT_EQ(hits.load(), 1);
}

TEST_F(PartyWorkerTest, RequestsDuringALookupCollapseIntoOneMoreLookup) {
    auto server = testkit::LoopbackServer::http();
    Seen seen;
    std::mutex gate_lock;
    std::condition_variable gate;
    bool open = false;
    server->routes().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        seen.add(req);
        std::unique_lock g(gate_lock);
        // Holds the first lookup open until the test has sent its other keys. open stays true
        // afterwards, so the second lookup passes straight through.
        gate.wait(g, [&] { return open; });
        res.set_content(kGameBody, "application/json");
    });
    server->start();

    Harness h(server->base_url(), options(1ms));
    h.request(std::nullopt);  // no key: ignored
    h.request("First#1");
    while (seen.snapshot().empty()) std::this_thread::sleep_for(1ms);
    // The worker is still busy with First#1, so both keys go into a channel that keeps one value:
    // Third#1 replaces Second#1, which is never looked up.
    h.request("Second#1");
    h.request("Third#1");
    {
        std::lock_guard g(gate_lock);
        // Set under the lock, so a handler between its check and its wait cannot miss the
        // notification.
        open = true;
    }
    gate.notify_all();

    ASSERT_EQ(h.until_outcome().size(), 1u);  // the first lookup's Loaded (or already the second's)
    while (seen.snapshot().size() < 2) std::this_thread::sleep_for(1ms);
    // Give a wrongly queued third lookup the chance to show itself.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(seen.snapshot(), (std::vector<std::string>{"/data/EUW1/First%231", "/data/EUW1/Third%231"}));
}

TEST_F(PartyWorkerTest, LiveRolesCorrectTheAnswerOnlyWhenLiveStateExists) {
    auto server = testkit::LoopbackServer::http();
    server->routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kGameBody, "application/json");
    });
    server->start();

    Harness h(server->base_url(), options(1ms));
    h.request("Sona Main#EUW");
    auto statuses = h.until_outcome();
    ASSERT_EQ(statuses.size(), 1u);
    // Refers into statuses, so it must not be used once statuses is assigned again below.
    const auto& plain = std::get<party_status::Loaded>(statuses[0]).game.teams.at(0).members;
    EXPECT_EQ(plain.at(0).role, Role::BOTTOM);
    EXPECT_EQ(plain.at(1).role, Role::BOTTOM);

    LiveState live;
    // The lower-case name still has to match "Sona Main#EUW", since riot ids are compared without
    // regard to ASCII case.
    live.players.push_back(LivePlayer{.name = "sona main#euw", .champion_name = "Sona", .position = "UTILITY",
                                      .team = "ORDER"});
    live.players.push_back(LivePlayer{.name = "Kestrel#7731", .champion_name = "Jinx", .position = "BOTTOM",
                                      .team = "ORDER"});
    // Sent before the request, so the live state is already there when the answer arrives.
    h.live.first.send(live);
    h.request("Sona Main#EUW");  // a refresh asks again
    statuses = h.until_outcome();
    ASSERT_EQ(statuses.size(), 1u);
    const auto& corrected = std::get<party_status::Loaded>(statuses[0]).game.teams.at(0).members;
    EXPECT_EQ(corrected.at(0).role, Role::UTILITY);
    EXPECT_EQ(corrected.at(1).role, Role::BOTTOM);
}

TEST_F(PartyWorkerTest, EndsWhenTheRequestSenderIsDroppedOrStopIsRequested) {
    {
        auto channels = Harness("http://127.0.0.1:1", {});
        // Assigning a new sender destroys the old one, which closes the request channel. No stop
        // is requested before the join, so the closed channel alone has to end the worker.
        channels.requests.first = make_channel<std::optional<std::string>>(std::nullopt).first;  // drop ours
        channels.worker.join();  // returns because the channel closed
    }
    {
        // Stopped in the middle of a 5-second retry delay.
        Harness h("http://127.0.0.1:" + std::to_string(testkit::unused_port()), {});
        h.request("A#1");
        // The first status shows that the first attempt has failed, so the stop falls into the
        // retry delay, not before the lookup.
        ASSERT_TRUE(h.next());
        // The stop has to interrupt that delay, since the join below waits until the worker has
        // returned.
        h.worker.request_stop();
        h.worker.join();
    }
}

}  // namespace
}  // namespace lanewatch
