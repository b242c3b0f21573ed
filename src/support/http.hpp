#pragma once
// A small blocking HTTP(S) client over libcurl: one easy handle per client, so connections
// are reused between requests of one worker. Every request is bounded (connect time-out,
// overall time-out, body-size cap) and aborts promptly when its stop token is stopped.
// curl_global_init is called once by main (http_global_init) before any client exists.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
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

enum class HttpFailureKind : std::uint8_t {
    // No connection could be established: nothing listening, refused, reset during
    // connect, TLS handshake failure, name not resolved.
    Connect,
    // The connection was aborted because stop was requested.
    Stopped,
    // Everything else: time-outs after connecting, resets mid-transfer, body too large, ...
    Other,
};

struct HttpFailure {
    HttpFailureKind kind;
    std::string description;  // curl's own description of the failure
};

struct HttpOptions {
    bool verify_tls = true;  // false only for the game client's self-signed endpoint
    std::string ca_file;     // extra trusted certificates (PEM); empty: the system store
    std::chrono::milliseconds connect_timeout{3000};
    std::chrono::milliseconds total_timeout{15000};
    std::size_t max_body_bytes = 16u * 1024u * 1024u;
    std::string user_agent = "lanewatch/1.3.3";
};

class HttpClient {
public:
    static Result<HttpClient> create(HttpOptions options = {});

    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // GET `url`. `headers` are full header lines ("Accept: application/json").
    // A response with any status is a success; only transport failures are failures.
    std::expected<HttpResponse, HttpFailure> get(std::string_view url,
                                                 const std::vector<std::string>& headers = {},
                                                 std::stop_token stop = {});

    const HttpOptions& options() const noexcept;

private:
    struct Impl;
    explicit HttpClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Once per process, before any client is created (main does this).
Result<void> http_global_init();

}  // namespace lanewatch
