#pragma once
// A small blocking HTTP(S) client over libcurl: one easy handle per client, so connections
// are reused between requests of one worker. Every request is bounded (connect time-out,
// overall time-out or stall guard, body-size cap) and aborts promptly when its stop token is
// stopped, even inside a slow name lookup. Requests to the loopback address never go through
// a proxy named in the environment; other hosts use it as curl does.
// curl_global_init is called once by main (http_global_init) before any client exists.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <source_location>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/error.hpp"

namespace lanewatch {

struct HttpResponse {
    long status = 0;
    // Header lines of the final response in arrival order; names as the server sent them.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header with this name, compared ignoring ASCII case.
    std::optional<std::string_view> header(std::string_view name) const;
};

// How transport failures are sorted. "Set up" means ready for the request: TCP connected
// and, for https, the TLS handshake completed (or an existing connection reused).
//   Connect: name not resolved; nothing listening / refused (a TCP reset answering the SYN);
//            TLS handshake failure, including a certificate that fails verification, an
//            unreadable CA file and TLS spoken to a plain-HTTP port; and any time-out, reset
//            or close by the peer before the connection was set up (a peer that accepts TCP
//            and then resets, or hangs in the handshake, counts as unreachable).
//   Stopped: the stop token was stopped before or during the request.
//   Other:   everything after set-up: no answer within the overall time-out or the stall
//            guard, a reset or close mid-request, a body over the cap, protocol errors, a
//            redirect refused or one too many.
enum class HttpFailureKind : std::uint8_t {
    Connect,
    Stopped,
    Other,
};

// A transport failure is an Error of one of the kinds above, always. Its message is curl's
// description of the code, then its detail ("Couldn't connect to server: Failed to connect to
// 127.0.0.1 port 2999 ..."); our own text for a body over the cap and stop. Its code() is
// set when the failure came after the final response's status line: the answer started but
// its body could not be read (cut off, over the cap), and code() is that status. Callers that
// treat an unreadable body differently from an unreachable peer look there.
Error http_failure(HttpFailureKind kind, std::string description, std::optional<long> status = std::nullopt,
                   std::source_location where = std::source_location::current());

// Defaults suit a request to a remote service; a caller on loopback may shorten them.
//   connect_timeout 10 s: name lookup + TCP + TLS. Long enough to survive one lost DNS
//     packet (resolvers commonly retry after 5 s) and a slow handshake on a poor link; a
//     refusing loopback peer fails at once anyway.
//   total_timeout 30 s: bounds a peer that accepted and never answers, so a worker is never
//     held indefinitely, while leaving a slow but working link time for a small answer.
//     Zero means no limit (for callers that bound a transfer with the stall guard instead).
//   stall_timeout: fails a transfer that received no byte for this long (checked as less
//     than one byte a second over the period), however long the whole transfer takes. Zero
//     means no stall guard.
//   max_redirects: how many redirects (301, 302, 303, 307, 308 with a Location) are
//     followed, each as a GET; zero returns a 3xx as it is. A redirect from https to
//     anything but https is refused, and headers that carry credentials (Authorization,
//     Cookie) are not sent on to another scheme, host or port.
//   max_body_bytes 16 MiB: the largest answers we read are a few hundred KiB; the cap only
//     bounds memory against a runaway peer. A declared Content-Length over the cap fails
//     before the body is read.
struct HttpOptions {
    bool verify_tls = true;  // false only for the game client's self-signed endpoint
    std::string ca_file;     // extra trusted certificates (PEM); empty: the system store
    std::chrono::milliseconds connect_timeout{10000};
    std::chrono::milliseconds total_timeout{30000};
    std::chrono::seconds stall_timeout{0};
    int max_redirects = 0;
    std::size_t max_body_bytes = 16u * 1024u * 1024u;
    std::string user_agent = "lanewatch/1.3.3";  // empty: no User-Agent header
};

class HttpClient {
public:
    // Fails when libcurl cannot be set up or `ca_file` is not readable.
    static Result<HttpClient> create(HttpOptions options = {});

    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // GET `url`. `headers` are full header lines ("Accept: application/json").
    // A response with any status is a success; only transport failures are failures.
    // Redirects are followed as the options say. When a reused connection fails before any
    // byte of the answer arrived (the peer closed it as it went idle, just as the request
    // went out), the request is sent once more on a fresh connection: a GET is safe to
    // repeat, and that race is no failure of the peer. A stop request wakes the transfer at
    // once, also during a name lookup; the connection it used is then closed, the client
    // stays usable. Not for concurrent use: one client per thread.
    Result<HttpResponse> get(std::string_view url, const std::vector<std::string>& headers = {},
                             std::stop_token stop = {});

    const HttpOptions& options() const noexcept;

private:
    struct Impl;
    struct Request;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Once per process, before any client is created (main does this).
Result<void> http_global_init();

}  // namespace lanewatch
