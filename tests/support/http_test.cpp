/*
 * Drives HttpClient over real sockets against loopback servers that answer, stall, reset, redirect
 * or drop connections. The tests build HttpOptions, create a client from them and look at the
 * result: a response whatever its status, or an error whose kind says how far the request got.
 * Connect means the connection, TLS included, was never set up, Stopped that the caller's token
 * ended it, and Other covers what fails later. Where a status line had already arrived, the
 * error's code holds the status. Global set-up runs once, before the first client is created.
 */
#include "support/http.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "testkit/keep_alive_server.hpp"
#include "testkit/testkit.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using testkit::LoopbackServer;

// Sets (or with no value unsets) an environment variable for the scope.
class ScopedEnv {
public:
    // The old value is copied into a string before put runs, because changing the environment may
    // invalidate the pointer getenv returned. The body uses name_, since name has already been
    // moved from.
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        put(value);
    }
    // If the variable was not set before, old_ is empty and put removes it again.
    ~ScopedEnv() { put(old_); }
    // A copy would restore the old value a second time, at the end of its own scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void put(const std::optional<std::string>& value) {
#ifdef _WIN32
        // On Windows an empty value removes the variable, so one call serves both cases there.
        _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
#endif
    }
    std::string name_;
    std::optional<std::string> old_;
};

class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(http_global_init().has_value()); }

    static HttpClient client(HttpOptions options = {}) {
        auto c = HttpClient::create(std::move(options));
        EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().message());
        return std::move(c).value();  // throws, failing the test, when creation failed
    }
    // Lowers both limits to 400 ms and leaves the caller's other options as they are, so a hung
    // peer costs a test well under a second.
    static HttpOptions short_timeouts(HttpOptions o = {}) {
        o.connect_timeout = 400ms;
        o.total_timeout = 400ms;
        return o;
    }
    // Starts `server` with "/fast", answered at once, and "/slow", answered far later than any
    // test runs: only a time-out or a stop ends a request for it in time.
    static std::unique_ptr<LoopbackServer> slow_and_fast(std::unique_ptr<LoopbackServer> server) {
        // The handler captures the raw pointer because the unique_ptr is moved out to the caller
        // on return, while the server it points to stays where it is.
        auto* srv = server.get();
        server->routes().Get("/slow", [srv](const httplib::Request&, httplib::Response& res) {
            testkit::sleep_unless_stopping(*srv, 60s);
            res.set_content("late", "text/plain");
        });
        server->routes().Get("/fast", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("fast", "text/plain");
        });
        server->start();
        return server;
    }
};

TEST_F(HttpClientTest, PassesStatusHeadersAndBodyThrough) {
    auto server = LoopbackServer::http();
    // The path chooses the status and the body repeats the Accept header, so the test can see that
    // its own header reached the server.
    server->routes().Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_header("Link", "<https://example.invalid/next>; rel=\"next\"");
        res.set_content("body " + req.get_header_value("Accept"), "text/plain");
    });
    server->start();
    auto c = client();
    // An error status is still an answer: 404 and 503 come back as responses, not as failures.
    for (long status : {200L, 404L, 503L}) {
        auto r = c.get(server->base_url() + "/status/" + std::to_string(status), {"Accept: application/json"});
        ASSERT_TRUE(r.has_value()) << r.error().message();
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(r->body, "body application/json");
        // Header names are looked up without regard to case: "Link" is found as "link" and
        // "Content-Type" in capitals. An absent header gives no value rather than an empty one.
        EXPECT_EQ(r->header("link").value_or(""), "<https://example.invalid/next>; rel=\"next\"");
        EXPECT_EQ(r->header("CONTENT-TYPE").value_or(""), "text/plain");
        EXPECT_FALSE(r->header("X-Absent").has_value());
    }
}

TEST_F(HttpClientTest, ReusesOneConnectionForSuccessiveRequests) {
    auto server = LoopbackServer::http();
    std::mutex lock;
    std::set<int> client_ports;
    // Connections open at the same time differ in the client's port, so a set of ports that ends
    // with one entry shows that all three requests shared a connection.
    server->routes().Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard g(lock);
        client_ports.insert(req.remote_port);
        res.set_content("ok", "text/plain");
    });
    server->start();
    auto c = client();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.get(server->base_url() + "/").has_value());
    // The handler may run on a thread of the server, so the set is read under the same lock.
    std::lock_guard g(lock);
    EXPECT_EQ(client_ports.size(), 1u);
}

// The peer gives a kept-alive connection up just as the next request goes out on it: the
// request is sent again on a fresh connection, and the caller sees the answer. (curl repeats
// such a request itself only five times over a handle's whole life, so a long run of them
// is what shows the difference.)
TEST_F(HttpClientTest, ReusedConnectionLostBeforeTheAnswerIsRetriedOnAFreshOne) {
    using testkit::KeepAliveServer;
    for (bool tls : {false, true}) {
        for (auto on_reuse : {KeepAliveServer::OnReuse::Close, KeepAliveServer::OnReuse::Reset}) {
            const std::string name = std::string(tls ? "https" : "http") +
                                     (on_reuse == KeepAliveServer::OnReuse::Close ? " close" : " reset");
            // An idle limit of 10 s is there to outlast the run, so that the connection ends by
            // on_reuse and not by the clock.
            KeepAliveServer server({.tls = tls, .idle_limit = 10s, .on_reuse = on_reuse});
            HttpOptions o;
            o.verify_tls = false;
            auto c = client(o);
            // Twelve is well above curl's own five repeats, so the later requests depend on the
            // client's retry.
            constexpr int requests = 12;
            for (int i = 0; i < requests; ++i) {
                auto r = c.get(server.base_url() + "/");
                ASSERT_TRUE(r.has_value()) << name << " request " << i << ": " << r.error().message();
                EXPECT_EQ(r->body, "ok");
            }
            // Request 1 is answered on connection 1. Request 2 goes out on it, loses it and is
            // answered on connection 2, and so on: 12 requests make 12 answers and 12 connections.
            // More answers would mean a request had been served twice.
            EXPECT_EQ(server.answered(), requests) << name;
            EXPECT_EQ(server.connections(), requests) << name;
        }
    }
}

// A real server's idle limit equal to the client's pause between requests: every request
// of a long run is answered.
TEST_F(HttpClientTest, PollingAtTheServersIdleLimitNeverFails) {
    // Pause and idle limit are both 50 ms, so the server's close and the next request keep meeting
    // at nearly the same moment. Sixty polls give that race many chances, at the price of about 3
    // s for each scheme.
    constexpr auto interval = 50ms;
    constexpr int polls = 60;
    for (bool tls : {false, true}) {
        testkit::KeepAliveServer server({.tls = tls, .idle_limit = interval});
        HttpOptions o;
        o.verify_tls = false;
        auto c = client(o);
        // Failures are counted instead of asserted, so the run goes on to its end and reports how
        // many there were along with the last message.
        int failures = 0;
        std::string last_failure;
        for (int i = 0; i < polls; ++i) {
            auto r = c.get(server.base_url() + "/");
            if (!r) {
                ++failures;
                last_failure = r.error().message();
            }
            std::this_thread::sleep_for(interval);
        }
        EXPECT_EQ(failures, 0) << (tls ? "https" : "http") << ": " << last_failure;
        EXPECT_EQ(server.answered(), polls);
    }
}

TEST_F(HttpClientTest, LoopbackRequestsNeverGoThroughTheEnvironmentsProxy) {
    auto proxy = LoopbackServer::http();
    std::atomic<int> proxied{0};
    // The pattern takes any path, so whatever reaches the proxy is counted and answered with a
    // text no other server gives.
    proxy->routes().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++proxied;
        res.set_content("from the proxy", "text/plain");
    });
    proxy->start();
    auto tls = LoopbackServer::https();
    auto plain = LoopbackServer::http();
    for (auto* server : {tls.get(), plain.get()}) {
        server->routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("direct", "text/plain");
        });
        server->start();
    }
    // The variables are set before the client is created and put back when the test ends. The
    // no_proxy pair is removed so that a setting on the host cannot be what keeps loopback
    // requests direct.
    const ScopedEnv env[] = {{"http_proxy", proxy->base_url()},  {"https_proxy", proxy->base_url()},
                             {"HTTPS_PROXY", proxy->base_url()}, {"ALL_PROXY", proxy->base_url()},
                             {"all_proxy", proxy->base_url()},   {"no_proxy", std::nullopt},
                             {"NO_PROXY", std::nullopt}};
    HttpOptions o;
    o.verify_tls = false;
    auto c = client(o);
    const std::string tls_port = std::to_string(tls->port());
    // Loopback has to be recognised by address, by name and by an address in 127/8 other than the
    // usual one, for https as well as http.
    for (const std::string& url : {tls->base_url() + "/", "https://localhost:" + tls_port + "/",
                                   "https://127.1.2.3:" + tls_port + "/", plain->base_url() + "/"}) {
        auto r = c.get(url);
        // Only a failed request is passed over here; if the address does answer, the answer must
        // still be the direct one.
        if (url.find("127.1.2.3") != std::string::npos && !r) continue;  // not every host routes all of 127/8
        ASSERT_TRUE(r.has_value()) << url << ": " << r.error().message();
        EXPECT_EQ(r->body, "direct") << url;
    }
    EXPECT_EQ(proxied.load(), 0);

    // Any other host still goes through the proxy the environment names.
    auto remote = c.get("http://summoners.lanewatch.test/data/EUW1/x");
    // With a plain HTTP proxy the client does not look the host up itself, so a name under the
    // reserved .test domain still gets an answer, and only from the proxy.
    ASSERT_TRUE(remote.has_value()) << remote.error().message();
    EXPECT_EQ(remote->body, "from the proxy");
    EXPECT_EQ(proxied.load(), 1);
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTheLimit) {
    auto server = LoopbackServer::http();
    // /hop/N redirects N times (cycling through the followed codes), then answers.
    server->routes().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        // The regex lets only digits through to stoi, and each hop lowers the number by one until
        // /hop/0 answers.
        const int n = std::stoi(req.matches[1]);
        if (n == 0) {
            res.set_content("arrived", "text/plain");
            return;
        }
        constexpr int codes[] = {301, 302, 303, 307, 308};
        // From /hop/10 the remainders run 0, 4, 3, 2, 1 and round again, so ten hops meet each of
        // the five codes twice.
        res.status = codes[n % 5];
        res.set_header("Location", "/hop/" + std::to_string(n - 1));
    });
    server->routes().Get("/nowhere", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
    server->start();

    HttpOptions following;
    following.max_redirects = 10;
    auto c = client(following);
    // /hop/10 to /hop/1 are ten redirects, exactly the limit, and /hop/0 gives the answer. The
    // eleventh redirect in the next request is one too many.
    auto ten = c.get(server->base_url() + "/hop/10");
    ASSERT_TRUE(ten.has_value()) << ten.error().message();
    EXPECT_EQ(ten->status, 200);
    EXPECT_EQ(ten->body, "arrived");

    auto eleven = c.get(server->base_url() + "/hop/11");
    ASSERT_FALSE(eleven.has_value());
    // Going over the limit is an error rather than the last 3xx handed back, and the message names
    // the limit.
    EXPECT_EQ(eleven.error().kind<HttpFailureKind>(), HttpFailureKind::Other);
    EXPECT_EQ(eleven.error().message(), "too many redirects (more than 10)");

    // A 3xx without a Location is an answer like any other.
    auto nowhere = c.get(server->base_url() + "/nowhere");
    ASSERT_TRUE(nowhere.has_value()) << nowhere.error().message();
    EXPECT_EQ(nowhere->status, 302);

    // Without the option a redirect is returned as it is.
    auto plain = client().get(server->base_url() + "/hop/1");
    ASSERT_TRUE(plain.has_value()) << plain.error().message();
    EXPECT_EQ(plain->status, 302);
    // The Location arrives just as the server sent it, relative and not resolved against the URL.
    EXPECT_EQ(plain->header("Location").value_or(""), "/hop/0");
}

TEST_F(HttpClientTest, RedirectsNeverLeaveHttpsAndKeepCredentialsOnTheirOrigin) {
    auto tls = LoopbackServer::https();
    auto plain = LoopbackServer::http();
    auto other = LoopbackServer::http();
    // Counts what reaches the plain server's /echo, to prove that a refused redirect sends nothing
    // there.
    std::atomic<int> plain_hits{0};
    // Puts the credentials that arrived into the body, so an empty value after "auth=" or
    // "cookie=" means the header was dropped on the way.
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("auth=" + req.get_header_value("Authorization") + " cookie=" + req.get_header_value("Cookie"),
                        "text/plain");
    };
    plain->routes().Get("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        ++plain_hits;
        echo(req, res);
    });
    other->routes().Get("/echo", echo);
    tls->routes().Get("/echo", echo);
    // Only these two servers send redirects; the third is just a target.
    for (auto* server : {tls.get(), plain.get()}) {
        server->routes().Get(R"(/to/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
            const std::string where = req.matches[1];
            // "same" falls through to the last choice, but its target goes unused because the
            // Location is then a relative path. base_url() is called when a request comes in, by
            // which time all the servers have been started.
            const LoopbackServer* target = where == "tls" ? tls.get() : where == "plain" ? plain.get() : other.get();
            res.status = 302;
            res.set_header("Location", where == "same" ? "/echo" : target->base_url() + "/echo");
        });
    }
    for (auto* server : {tls.get(), plain.get(), other.get()}) server->start();

    HttpOptions o;
    o.verify_tls = false;
    o.max_redirects = 10;
    auto c = client(o);
    const std::vector<std::string> credentials = {"Authorization: token abc", "Cookie: session=1"};

    // Going from https down to http is refused before anything is sent, even though redirects are
    // allowed and the limit is far off. The message names the URL that was refused.
    auto down = c.get(tls->base_url() + "/to/plain", credentials);
    ASSERT_FALSE(down.has_value());
    EXPECT_EQ(down.error().kind<HttpFailureKind>(), HttpFailureKind::Other);
    EXPECT_EQ(down.error().message(), "redirect from https to http refused: " + plain->base_url() + "/echo");
    EXPECT_EQ(plain_hits.load(), 0);

    struct Case {
        std::string from;
        std::string body;
    };
    // Going up from http to https is followed, but the credentials stay behind. They survive only
    // where the redirect stays on the same scheme, host and port.
    const Case cases[] = {
        {plain->base_url() + "/to/same", "auth=token abc cookie=session=1"},
        {plain->base_url() + "/to/tls", "auth= cookie="},    // another scheme and port
        {plain->base_url() + "/to/other", "auth= cookie="},  // another port
    };
    for (const auto& tc : cases) {
        auto r = c.get(tc.from, credentials);
        ASSERT_TRUE(r.has_value()) << tc.from << ": " << r.error().message();
        EXPECT_EQ(r->body, tc.body) << tc.from;
    }
}

// The stall guard ends a transfer that receives nothing, and only that: a slow answer that
// keeps coming outlives it, however long it takes as a whole.
TEST_F(HttpClientTest, StallGuardEndsASilentTransferButNotASlowOne) {
    auto server = LoopbackServer::http();
    auto* srv = server.get();
    server->routes().Get("/silent", [srv](const httplib::Request&, httplib::Response& res) {
        testkit::sleep_unless_stopping(*srv, 10s);
        res.set_content("late", "text/plain");
    });
    server->routes().Get("/trickle", [srv](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [srv](std::size_t offset, httplib::DataSink& sink) {
            // The offset counts the bytes written so far, so the body ends after seven single
            // bytes. At 500 ms each they take about 3.5 s in all, while no gap comes near the 2 s
            // of the stall guard.
            if (offset >= 7) {
                sink.done();
                return true;
            }
            testkit::sleep_unless_stopping(*srv, 500ms);
            sink.write("x", 1);
            return true;
        });
    });
    server->start();
    HttpOptions o;
    // With the total time-out at 0 no overall limit cuts the transfer short, which leaves the
    // stall guard as the only clock on a body under way.
    o.total_timeout = 0ms;
    o.stall_timeout = 2s;
    auto c = client(o);
    const auto started = std::chrono::steady_clock::now();
    auto slow = c.get(server->base_url() + "/trickle");
    ASSERT_TRUE(slow.has_value()) << slow.error().message();
    EXPECT_EQ(slow->body, "xxxxxxx");
    // The transfer has to have lasted longer than the guard's 2 s, or its success would prove
    // nothing.
    EXPECT_GT(std::chrono::steady_clock::now() - started, 3s);

    auto silent = c.get(server->base_url() + "/silent");
    ASSERT_FALSE(silent.has_value());
    EXPECT_EQ(silent.error().kind<HttpFailureKind>(), HttpFailureKind::Other);
    // "too slow" is curl's wording for its low-speed limit, so the message shows which limit ended
    // the request.
    EXPECT_NE(silent.error().message().find("too slow"), std::string::npos) << silent.error().message();
}

TEST_F(HttpClientTest, NothingListeningIsAConnectFailure) {
    auto c = client();
    // Nobody listens on the port, so the connection is refused at once and no time-out is needed.
    auto r = c.get("http://127.0.0.1:" + std::to_string(testkit::unused_port()) + "/");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind<HttpFailureKind>(), HttpFailureKind::Connect);
    EXPECT_NE(r.error().message().find("Failed to connect"), std::string::npos) << r.error().message();
}

TEST_F(HttpClientTest, TlsSetupFailuresAreConnectFailures) {
    auto plain = LoopbackServer::http();
    plain->routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    plain->start();
    auto tls = LoopbackServer::https();
    tls->routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    tls->start();
    // Used over https here, so the reset comes before any request could be sent. Over plain http
    // the same server gives Other, as a later test shows.
    testkit::ResetServer resetting;

    struct Case {
        const char* name;
        std::string url;
        bool verify;
    };
    // In each case TCP connects but TLS does not get set up, and to a caller that is the same as
    // no connection. Only the second case verifies the certificate, so the other two cannot fail
    // because of it.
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
        EXPECT_EQ(r.error().kind<HttpFailureKind>(), HttpFailureKind::Connect)
            << tc.name << ": " << r.error().message();
        EXPECT_FALSE(r.error().message().empty());
    }
}

TEST_F(HttpClientTest, SelfSignedCertificateAcceptedWithVerifyOffOrAsTrustedCa) {
    auto server = LoopbackServer::https();
    server->routes().Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi", "text/plain"); });
    server->start();

    HttpOptions off;
    off.verify_tls = false;
    auto r = client(off).get(server->base_url() + "/");
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(r->body, "hi");

    const auto* cert = server->cert();
    ASSERT_NE(cert, nullptr);
    // The server's own certificate is given as the trusted CA, and verify_tls is left at its
    // default.
    HttpOptions trusted;
    trusted.ca_file = cert->cert_file.string();
    auto c = client(trusted);
    // The certificate is matched against the host in the URL too, so it has to cover both the
    // address and the name.
    for (std::string host : {"127.0.0.1", "localhost"}) {
        auto v = c.get("https://" + host + ":" + std::to_string(server->port()) + "/");
        ASSERT_TRUE(v.has_value()) << host << ": " << v.error().message();
        EXPECT_EQ(v->status, 200);
    }
}

TEST_F(HttpClientTest, UnreadableCaFileFailsAtCreation) {
    HttpOptions o;
    o.ca_file = "/nonexistent/ca.pem";
    // The bad path is reported when the client is created, before any request, and the message
    // names the file.
    auto c = HttpClient::create(o);
    ASSERT_FALSE(c.has_value());
    EXPECT_NE(c.error().message().find("/nonexistent/ca.pem"), std::string::npos);
}

TEST_F(HttpClientTest, HungPeerFailsWithinTheTimeouts) {
    // A peer that accepts TCP and then says nothing: over https the connection is never set
    // up (the handshake hangs), over http the request is sent and never answered.
    testkit::SilentServer silent;
    // The silence is the same, but the kind depends on how far things got: https is still in its
    // handshake, while over http the connection stands and only the answer is missing.
    for (auto [scheme, kind] : {std::pair{"https", HttpFailureKind::Connect}, std::pair{"http", HttpFailureKind::Other}}) {
        HttpOptions o = short_timeouts();
        o.verify_tls = false;
        auto r = client(o).get(std::string(scheme) + "://127.0.0.1:" + std::to_string(silent.port()) + "/");
        ASSERT_FALSE(r.has_value()) << scheme;
        EXPECT_EQ(r.error().kind<HttpFailureKind>(), kind) << scheme << ": " << r.error().message();
        // curl words it by the phase the clock ran out in: "Operation timed out after …", or
        // "SSL connection timeout" when a loaded machine lets the handshake's own limit go first.
        const std::string& text = r.error().message();
        EXPECT_TRUE(text.find("timed out") != std::string::npos || text.find("timeout") != std::string::npos) << text;
    }
    // One connection for each scheme: a request that times out on a fresh connection is not sent
    // again.
    EXPECT_EQ(silent.accepted(), 2);
}

TEST_F(HttpClientTest, AnswerThatNeverComesOnAnEstablishedTlsConnectionIsOther) {
    auto server = slow_and_fast(LoopbackServer::https());
    // Room for the handshake on a busy machine: a timed-out handshake would be Connect.
    HttpOptions o;
    o.total_timeout = 1s;
    o.verify_tls = false;
    // With a new client the handshake and the wait for the answer share the one second.
    auto fresh = client(o).get(server->base_url() + "/slow");
    ASSERT_FALSE(fresh.has_value());
    EXPECT_EQ(fresh.error().kind<HttpFailureKind>(), HttpFailureKind::Other) << fresh.error().message();

    auto c = client(o);
    // The quick request sets the connection up, so /slow can go out without a handshake. The wait
    // must still end as Other, whether the connection is new or reused.
    ASSERT_TRUE(c.get(server->base_url() + "/fast").has_value());
    auto reused = c.get(server->base_url() + "/slow");
    ASSERT_FALSE(reused.has_value());
    EXPECT_EQ(reused.error().kind<HttpFailureKind>(), HttpFailureKind::Other) << reused.error().message();
}

TEST_F(HttpClientTest, ResetAfterTheRequestWasSentIsOther) {
    testkit::ResetServer resetting;
    // Over http the connection is made and the request goes out before the reset, so this is no
    // longer a connect failure.
    auto r = client().get("http://127.0.0.1:" + std::to_string(resetting.port()) + "/");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind<HttpFailureKind>(), HttpFailureKind::Other) << r.error().message();
    EXPECT_EQ(resetting.accepted(), 1);  // a fresh connection's failure is not sent again
}

TEST_F(HttpClientTest, BodyLargerThanTheCapFails) {
    auto server = LoopbackServer::http();
    const std::string big(10000, 'x');
    server->routes().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "text/plain");
    });
    server->routes().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // Ten pieces of 1000 bytes make the same 10000 as /sized, but a chunked answer does not
        // announce its length, so the cap has to be applied to the bytes as they arrive.
        res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 10; ++i) sink.write(big.data(), 1000);
            sink.done();
            return true;
        });
    });
    server->start();
    // The caps lie on either side of the limit: 9999 is one byte too few, while 10000 fits exactly
    // and must pass.
    for (std::size_t cap : {9999u, 10000u}) {
        HttpOptions o;
        o.max_body_bytes = cap;
        auto c = client(o);
        for (const char* path : {"/sized", "/chunked"}) {
            auto r = c.get(server->base_url() + path);
            if (cap >= big.size()) {
                ASSERT_TRUE(r.has_value()) << path << ": " << r.error().message();
                EXPECT_EQ(r->body.size(), big.size());
            } else {
                ASSERT_FALSE(r.has_value()) << path;
                EXPECT_EQ(r.error().kind<HttpFailureKind>(), HttpFailureKind::Other);
                EXPECT_NE(r.error().message().find("9999 bytes"), std::string::npos) << r.error().message();
                // The status line came before the body grew too large, so the error still carries
                // the 200.
                EXPECT_EQ(r.error().code(), 200) << path;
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
            // The handler promises 1000 bytes and sends the five characters {"a": before it gives
            // up, so the body is cut off in the middle.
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
        EXPECT_EQ(r.error().kind<HttpFailureKind>(), HttpFailureKind::Other);
        EXPECT_EQ(r.error().code(), status);
    }
    // Here no status line ever came, so the error has no code, which is how callers can tell the
    // two situations apart.
    auto refused = c.get("http://127.0.0.1:" + std::to_string(testkit::unused_port()) + "/");
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().code().has_value());
}

TEST_F(HttpClientTest, StopAbortsAWaitingRequestAndTheClientStaysUsable) {
    auto server = slow_and_fast(LoopbackServer::http());
    HttpOptions o;
    // A minute of total time-out keeps the clock from ending the request before the stop does.
    o.total_timeout = 60s;
    auto c = client(o);
    std::stop_source stop;
    // The source is declared before the thread, so the thread, which joins when destroyed, is
    // finished before the source it uses goes away. The 200 ms let the request get as far as
    // waiting for its answer.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    auto r = c.get(server->base_url() + "/slow", {}, stop.get_token());
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind<HttpFailureKind>(), HttpFailureKind::Stopped);

    // Already stopped: nothing is sent.
    auto again = c.get(server->base_url() + "/fast", {}, stop.get_token());
    // /fast would have answered at once, so this failure can only come from the token, which stays
    // stopped for good.
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().kind<HttpFailureKind>(), HttpFailureKind::Stopped);

    // Without the token the same client gets its answer: the aborted transfer has left nothing
    // behind that blocks the next one.
    auto next = c.get(server->base_url() + "/fast");
    ASSERT_TRUE(next.has_value()) << next.error().message();
    EXPECT_EQ(next->body, "fast");
}

}  // namespace
}  // namespace lanewatch
