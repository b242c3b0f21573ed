#include "support/http.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

#include "testkit/testkit.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using testkit::LoopbackServer;

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(http_global_init().has_value()); }

    static HttpClient client(HttpOptions options = {}) {
        auto c = HttpClient::create(std::move(options));
        EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().message());
        return std::move(c).value();  // throws, failing the test, when creation failed
    }
    static HttpOptions short_timeouts(HttpOptions o = {}) {
        o.connect_timeout = 400ms;
        o.total_timeout = 400ms;
        return o;
    }
};

TEST_F(HttpClientTest, PassesStatusHeadersAndBodyThrough) {
    auto server = LoopbackServer::http();
    server->routes().Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_header("Link", "<https://example.invalid/next>; rel=\"next\"");
        res.set_content("body " + req.get_header_value("Accept"), "text/plain");
    });
    server->start();
    auto c = client();
    for (long status : {200L, 404L, 503L}) {
        auto r = c.get(server->base_url() + "/status/" + std::to_string(status), {"Accept: application/json"});
        ASSERT_TRUE(r.has_value()) << r.error().description;
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(r->body, "body application/json");
        EXPECT_EQ(r->header("link").value_or(""), "<https://example.invalid/next>; rel=\"next\"");
        EXPECT_EQ(r->header("CONTENT-TYPE").value_or(""), "text/plain");
        EXPECT_FALSE(r->header("X-Absent").has_value());
    }
}

TEST_F(HttpClientTest, ReusesOneConnectionForSuccessiveRequests) {
    auto server = LoopbackServer::http();
    std::mutex lock;
    std::set<int> client_ports;
    server->routes().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard g(lock);
        client_ports.insert(req.remote_port);
        res.set_content("ok", "text/plain");
    });
    server->start();
    auto c = client();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.get(server->base_url() + "/").has_value());
    std::lock_guard g(lock);
    EXPECT_EQ(client_ports.size(), 1u);
}

TEST_F(HttpClientTest, NothingListeningIsAConnectFailure) {
    auto c = client();
    auto r = c.get("http://127.0.0.1:" + std::to_string(testkit::unused_port()) + "/");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, HttpFailureKind::Connect);
    EXPECT_NE(r.error().description.find("Failed to connect"), std::string::npos) << r.error().description;
}

TEST_F(HttpClientTest, TlsSetupFailuresAreConnectFailures) {
    auto plain = LoopbackServer::http();
    plain->routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    plain->start();
    auto tls = LoopbackServer::https();
    tls->routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    tls->start();
    testkit::ResetServer resetting;

    struct Case {
        const char* name;
        std::string url;
        bool verify;
    };
    const Case cases[] = {
        {"TLS to a plain HTTP port", "https://127.0.0.1:" + std::to_string(plain->port()) + "/", false},
        {"self-signed certificate with verification on", tls->base_url() + "/", true},
        {"reset during the handshake", "https://127.0.0.1:" + std::to_string(resetting.port()) + "/", false},
    };
    for (const auto& tc : cases) {
        HttpOptions o;
        o.verify_tls = tc.verify;
        auto c = client(o);
        auto r = c.get(tc.url);
        ASSERT_FALSE(r.has_value()) << tc.name;
        EXPECT_EQ(r.error().kind, HttpFailureKind::Connect) << tc.name << ": " << r.error().description;
        EXPECT_FALSE(r.error().description.empty());
    }
}

TEST_F(HttpClientTest, SelfSignedCertificateAcceptedWithVerifyOffOrAsTrustedCa) {
    auto server = LoopbackServer::https();
    server->routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    server->start();

    HttpOptions off;
    off.verify_tls = false;
    auto r = client(off).get(server->base_url() + "/");
    ASSERT_TRUE(r.has_value()) << r.error().description;
    EXPECT_EQ(r->body, "hi");

    const auto* cert = server->cert();
    ASSERT_NE(cert, nullptr);
    HttpOptions trusted;
    trusted.ca_file = cert->cert_file.string();
    auto c = client(trusted);
    for (std::string host : {"127.0.0.1", "localhost"}) {
        auto v = c.get("https://" + host + ":" + std::to_string(server->port()) + "/");
        ASSERT_TRUE(v.has_value()) << host << ": " << v.error().description;
        EXPECT_EQ(v->status, 200);
    }
}

TEST_F(HttpClientTest, UnreadableCaFileFailsAtCreation) {
    HttpOptions o;
    o.ca_file = "/nonexistent/ca.pem";
    auto c = HttpClient::create(o);
    ASSERT_FALSE(c.has_value());
    EXPECT_NE(c.error().message().find("/nonexistent/ca.pem"), std::string::npos);
}

TEST_F(HttpClientTest, HungPeerFailsWithinTheTimeouts) {
    // A peer that accepts TCP and then says nothing: over https the connection is never set
    // up (the handshake hangs), over http the request is sent and never answered.
    testkit::SilentServer silent;
    for (auto [scheme, kind] : {std::pair{"https", HttpFailureKind::Connect}, std::pair{"http", HttpFailureKind::Other}}) {
        HttpOptions o = short_timeouts();
        o.verify_tls = false;
        auto r = client(o).get(std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.port()) + "/");
        ASSERT_FALSE(r.has_value()) << scheme;
        EXPECT_EQ(r.error().kind, kind) << scheme << ": " << r.error().description;
        EXPECT_NE(r.error().description.find("timed out"), std::string::npos) << r.error().description;
    }
    EXPECT_EQ(silent.accepted(), 2);
}

TEST_F(HttpClientTest, AnswerThatNeverComesOnAnEstablishedTlsConnectionIsOther) {
    auto server = LoopbackServer::https();
    auto* srv = server.get();
    server->routes().Get("/slow", [srv](const httplib::Request&, httplib::Response& res) {
        testkit::sleep_unless_stopping(*srv, 60s);
        res.set_content("late", "text/plain");
    });
    server->routes().Get("/fast", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fast", "text/plain");
    });
    server->start();
    HttpOptions o = short_timeouts();
    o.verify_tls = false;
    auto fresh = client(o).get(server->base_url() + "/slow");
    ASSERT_FALSE(fresh.has_value());
    EXPECT_EQ(fresh.error().kind, HttpFailureKind::Other) << fresh.error().description;

    auto c = client(o);
    ASSERT_TRUE(c.get(server->base_url() + "/fast").has_value());
    auto reused = c.get(server->base_url() + "/slow");
    ASSERT_FALSE(reused.has_value());
    EXPECT_EQ(reused.error().kind, HttpFailureKind::Other) << reused.error().description;
}

TEST_F(HttpClientTest, ResetAfterTheRequestWasSentIsOther) {
    testkit::ResetServer resetting;
    auto r = client().get("http://127.0.0.1:" + std::to_string(resetting.port()) + "/");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, HttpFailureKind::Other) << r.error().description;
}

TEST_F(HttpClientTest, BodyLargerThanTheCapFails) {
    auto server = LoopbackServer::http();
    const std::string big(10000, 'x');
    server->routes().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "text/plain");
    });
    server->routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 10; ++i) sink.write(big.data(), 1000);
            sink.done();
            return true;
        });
    });
    server->start();
    for (std::size_t cap : {9999u, 10000u}) {
        HttpOptions o;
        o.max_body_bytes = cap;
        auto c = client(o);
        for (const char* path : {"/sized", "/chunked"}) {
            auto r = c.get(server->base_url() + path);
            if (cap >= big.size()) {
                ASSERT_TRUE(r.has_value()) << path << ": " << r.error().description;
                EXPECT_EQ(r->body.size(), big.size());
            } else {
                ASSERT_FALSE(r.has_value()) << path;
                EXPECT_EQ(r.error().kind, HttpFailureKind::Other);
                EXPECT_NE(r.error().description.find("9999 bytes"), std::string::npos) << r.error().description;
                EXPECT_EQ(r.error().status, 200) << path;
            }
        }
    }
}

// The answer's status line arrived, so the failure is the body's: callers report it as an
// unreadable answer, not as an unreachable peer.
TEST_F(HttpClientTest, BodyCutOffAfterTheStatusLineCarriesTheStatus) {
    auto server = LoopbackServer::http();
    for (int status : {200, 503}) {
        server->routes().Get("/" + std::to_string(status), [status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content_provider(1000, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write("{\"a\":", 5);
                return false;  // closes the connection with 995 bytes still owed
            });
        });
    }
    server->start();
    auto c = client({});
    for (int status : {200, 503}) {
        auto r = c.get(server->base_url() + "/" + std::to_string(status));
        ASSERT_FALSE(r.has_value()) << status;
        EXPECT_EQ(r.error().kind, HttpFailureKind::Other);
        EXPECT_EQ(r.error().status, status);
    }
    auto refused = c.get("http://127.0.0.1:" + std::to_string(testkit::unused_port()) + "/");
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().status.has_value());
}

TEST_F(HttpClientTest, StopAbortsAWaitingRequestAndTheClientStaysUsable) {
    auto server = LoopbackServer::http();
    auto* srv = server.get();
    server->routes().Get("/slow", [srv](const httplib::Request&, httplib::Response& res) {
        // Far longer than the test runs: only the stop can end the request in time.
        testkit::sleep_unless_stopping(*srv, 60s);
        res.set_content("late", "text/plain");
    });
    server->routes().Get("/fast", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fast", "text/plain");
    });
    server->start();

    HttpOptions o;
    o.total_timeout = 60s;
    auto c = client(o);
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    auto r = c.get(server->base_url() + "/slow", {}, stop.get_token());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, HttpFailureKind::Stopped);

    // Already stopped: nothing is sent.
    auto again = c.get(server->base_url() + "/fast", {}, stop.get_token());
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind, HttpFailureKind::Stopped);

    auto next = c.get(server->base_url() + "/fast");
    ASSERT_TRUE(next.has_value()) << next.error().description;
    EXPECT_EQ(next->body, "fast");
}

}  // namespace
}  // namespace lanewatch
