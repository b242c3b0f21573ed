// Streaming downloads against real loopback servers: the body in pieces with progress, the
// size cap, the low-speed abort, redirects and their limits.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/http_download.hpp"
#include "raw_http.hpp"
#include "testkit/testkit.hpp"

namespace lanewatch {
namespace {

// Fetches URLs through http_download and checks what the caller gets back. The download helper
// supplies the two callbacks and gathers their effects in a Got: the body joined from its pieces,
// the number of pieces, and the last progress report beside the returned result. Except where a
// refused connection is wanted, a test first registers routes on a loopback server, then starts it
// and downloads from its address. Assertions then compare the result with what reached the sink,
// because a failure or an error status must also be judged by the bytes it let through.
struct Got {
    Result<DownloadResult> result;
    std::string body;
    int pieces = 0;
    std::uint64_t last_progress = 0;
    std::optional<std::uint64_t> total;
};

// The result has to hold something before the call, so it starts as a placeholder failure that the
// assignment replaces. Both callbacks write into g by reference while http_download is still
// running.
Got download(const std::string& url, DownloadOptions options = {}) {
    Got g{std::unexpected(http_failure(HttpFailureKind::Other, "")), {}, 0, 0, std::nullopt};
    g.result = http_download(
        url, {"Accept: application/octet-stream"}, options,
        [&](std::string_view bytes) {
            g.body.append(bytes);
            ++g.pieces;
            return true;
        },
        [&](std::uint64_t now, std::optional<std::uint64_t> total) {
            // Overwritten at each report, so only the final one is left to check; total stays
            // empty if no length was ever reported.
            g.last_progress = now;
            g.total = total;
        });
    return g;
}

TEST(Download, StreamsTheBodyWithProgress) {
    auto server = testkit::LoopbackServer::http();
    // 5u << 20 is 5,242,880 bytes, big enough that the body is expected in more than one piece.
    const std::string big(5u << 20, 'z');
    std::string accept;
    server->routes().Get("/file", [&](const httplib::Request& req, httplib::Response& res) {
        accept = req.get_header_value("Accept");
        res.set_content(big, "application/octet-stream");
    });
    server->routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    server->start();

    auto g = download(server->base_url() + "/file");
    ASSERT_TRUE(g.result) << g.result.error().message();
    EXPECT_EQ(g.result->status, 200);
    EXPECT_EQ(g.body, big);
    EXPECT_GT(g.pieces, 1);
    EXPECT_EQ(g.last_progress, big.size());
    // Comparing an optional with a plain number also fails when the optional is empty, so this
    // proves that a total was reported at all.
    EXPECT_EQ(g.total, big.size());
    EXPECT_EQ(accept, "application/octet-stream");

    auto missing = download(server->base_url() + "/missing");
    // An HTTP error status is still a successful result: callers must look at status as well,
    // since a 404 does not turn into a failure.
    ASSERT_TRUE(missing.result);
    EXPECT_EQ(missing.result->status, 404);
    EXPECT_EQ(missing.body, "");  // an error page never reaches the sink
}

TEST(Download, HoldsTheBodyToTheCap) {
    auto server = testkit::LoopbackServer::http();
    server->routes().Get("/declared", [](const httplib::Request&, httplib::Response& res) {
        // Twice the cap, with the length announced in the head, so the excess can be known before
        // the body is read.
        res.set_content(std::string(4096, 'x'), "application/octet-stream");
    });
    server->routes().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // Sends eight pieces of 1024 bytes and ends at offset 8192. A chunked answer announces no
        // length, so the cap can only be noticed by counting: two pieces make exactly 2048, and
        // the third goes over.
        res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= 8192) {
                sink.done();
                return true;
            }
            const std::string piece(1024, 'y');
            return sink.write(piece.data(), piece.size());
        });
    });
    server->start();
    DownloadOptions options;
    options.max_bytes = 2048;
    for (const char* path : {"/declared", "/chunked"}) {
        auto g = download(server->base_url() + path, options);
        ASSERT_FALSE(g.result) << path;
        EXPECT_EQ(g.result.error().message(), "the file is larger than the limit of 2048 bytes");
        // Part of the body may already have been delivered when the cap is hit, but never more
        // than the cap itself.
        EXPECT_LE(g.body.size(), 2048u);
    }
}

TEST(Download, GivesUpOnATrickle) {
    auto server = testkit::LoopbackServer::http();
    server->routes().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        // Promises 1 MiB but delivers ten bytes every 200 ms, about 50 bytes a second against the
        // required 1000. The connection never falls silent, so a check for idleness alone would
        // not end it.
        res.set_content_provider(1u << 20, "application/octet-stream",
                                 [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     // The wait is cut short when the server is stopping, so the
                                     // handler does not hold up the end of the test.
                                     if (!server->sleep_unless_stopping(std::chrono::milliseconds(200))) return false;
                                     return sink.write("0123456789", 10);
                                 });
    });
    server->start();
    DownloadOptions options;
    options.low_speed_bytes = 1000;
    options.low_speed_window = std::chrono::seconds(1);
    const auto start = std::chrono::steady_clock::now();
    auto g = download(server->base_url() + "/slow", options);
    ASSERT_FALSE(g.result);
    // A stalled transfer has the general kind Other, so only the message text tells it from other
    // failures.
    EXPECT_EQ(g.result.error().kind<HttpFailureKind>(), HttpFailureKind::Other);
    EXPECT_NE(g.result.error().message().find("Timeout"), std::string::npos) << g.result.error().message();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Download, FollowsRedirectsWithinLimitsAndNeverDownToHttp) {
    auto http = testkit::LoopbackServer::http();
    // The number in the path counts the redirects still to come: /hop/2 leads to /hop/1, then to
    // /hop/0, which answers with the body.
    http->routes().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int left = std::stoi(req.matches[1]);
        if (left == 0) {
            res.set_content("arrived", "application/octet-stream");
        } else {
            res.set_redirect("/hop/" + std::to_string(left - 1), 302);
        }
    });
    http->start();
    // Ten redirects are followed and eleven are not, which pins the limit from both sides.
    auto g = download(http->base_url() + "/hop/10");
    ASSERT_TRUE(g.result) << g.result.error().message();
    EXPECT_EQ(g.body, "arrived");
    // The result names the address that finally answered, not the one asked for.
    EXPECT_EQ(g.result->url, http->base_url() + "/hop/0");
    auto too_many = download(http->base_url() + "/hop/11");
    ASSERT_FALSE(too_many.result);
    EXPECT_EQ(too_many.body, "");

    auto https = testkit::LoopbackServer::https();
    // This target is alive and would answer "arrived", so the failure below comes from the change
    // of scheme and not from a dead address.
    const std::string target = http->base_url() + "/hop/0";
    https->routes().Get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target, 302); });
    https->start();
    DownloadOptions options;
    const testkit::TlsCert* cert = https->cert();
    ASSERT_NE(cert, nullptr);
    // The server's own certificate is given as the authority, so the TLS connection succeeds and
    // the redirect is actually reached.
    options.ca_file = cert->cert_file.string();
    auto down = download(https->base_url() + "/down", options);
    ASSERT_FALSE(down.result);
    EXPECT_EQ(down.result.error().message(), "redirect to " + target + " refused: only https may follow https");
    EXPECT_EQ(down.body, "");
}

// Whether the end of the body was marked by the transfer itself: a cut connection must not
// pass for a shorter file when nothing else (a checksum) can tell.
TEST(Download, SaysWhetherTheBodysEndWasMarked) {
    auto server = testkit::LoopbackServer::http();
    server->routes().Get("/declared", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("whole", "application/octet-stream");
    });
    server->routes().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // The first call writes the five bytes; the next comes with offset 5 and finishes, which
        // sends the closing chunk that marks the end.
        res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
            if (offset > 0) {
                sink.done();
                return true;
            }
            return sink.write("whole", 5);
        });
    });
    // The mark must describe the final answer, reached here after a redirect.
    server->routes().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/declared", 302);
    });
    server->start();
    // Neither this answer nor the next has a length or chunking, so only the close ends the body.
    // The download still succeeds, with end_marked false as the caller's one hint.
    update::testing::RawHttpServer close_delimited("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\nwhole");
    update::testing::RawHttpServer close_delimited_11("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nwhole");
    struct Case {
        std::string url;
        bool marked;
    };
    const Case cases[] = {
        {server->base_url() + "/declared", true},
        {server->base_url() + "/chunked", true},
        {server->base_url() + "/moved", true},
        {close_delimited.url(), false},
        {close_delimited_11.url(), false},
    };
    for (const auto& c : cases) {
        auto g = download(c.url);
        ASSERT_TRUE(g.result) << c.url << ": " << g.result.error().message();
        EXPECT_EQ(g.body, "whole") << c.url;
        EXPECT_EQ(g.result->end_marked, c.marked) << c.url;
    }
    // A declared length that the connection does not deliver is a failure after the answer began.
    update::testing::RawHttpServer cut("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly a third");
    auto g = download(cut.url());
    ASSERT_FALSE(g.result);
    EXPECT_EQ(g.result.error().kind<HttpFailureKind>(), HttpFailureKind::Other);
    // The error keeps the status already received, though just 12 of the 100 promised bytes came.
    EXPECT_EQ(g.result.error().code(), 200);
}

TEST(Download, RefusedIsAConnectFailure) {
    // Nothing listens on this port, so the failure comes before any HTTP exchange and has its own
    // kind, unlike the broken transfers above.
    auto g = download("http://127.0.0.1:" + std::to_string(testkit::unused_port()) + "/x");
    ASSERT_FALSE(g.result);
    EXPECT_EQ(g.result.error().kind<HttpFailureKind>(), HttpFailureKind::Connect);
}

}  // namespace
}  // namespace lanewatch
