#pragma once
// Streaming a large file over HTTP(S): the body goes to a sink as it arrives instead of into
// memory, with a progress callback, a size cap and a low-speed abort in place of a fixed
// total time (a big file on a slow link may take long; a stalled one must not hang).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/http.hpp"

namespace lanewatch {

//   connect_timeout 10 s: as for HttpClient (name lookup + TCP + TLS).
//   low_speed: the transfer fails when fewer than `low_speed_bytes` per second arrive over
//     `low_speed_window`, measured as curl does (a sliding average); 1 KiB/s over 30 s.
//   max_bytes: the body's cap; a declared Content-Length above it fails before any byte.
//   max_redirects 10: redirects followed (an object store answers an attachment with one);
//     a redirect from https to anything but https is refused.
struct DownloadOptions {
    std::string ca_file;  // extra trusted certificates (PEM); empty: the system store
    std::chrono::milliseconds connect_timeout{10000};
    long low_speed_bytes = 1024;
    std::chrono::seconds low_speed_window{30};
    std::uint64_t max_bytes = 256u * 1024u * 1024u;
    long max_redirects = 10;
    std::string user_agent = "lanewatch/1.3.3";
};

// Gets body bytes in order; returning false aborts the transfer (a failure of kind Other,
// "download stopped by its receiver"; the sink knows why).
using DownloadSink = std::function<bool(std::string_view bytes)>;
// Bytes received so far and the declared total when known; called often, from the calling
// thread.
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

struct DownloadResult {
    long status = 0;  // the final answer's status; the sink saw its body only for 2xx
    std::string url;  // where the final answer came from, after redirects
    // Whether the body's end was marked, so that a body cut short is a failure rather than a
    // shorter success: a declared Content-Length, the chunked encoding's last chunk, or an
    // HTTP/2 or later stream. False for a body that ends only where the server closed the
    // connection (HTTP/1.0 style), which a cut connection cannot be told apart from.
    bool end_marked = false;
};

// GET `url` and stream a 2xx answer's body to `sink`. Another status ends the transfer at
// its first body byte and is returned as it is. Transport failures are sorted as for
// HttpClient::get (Connect before the connection was set up, Other after).
Result<DownloadResult> http_download(std::string_view url, const std::vector<std::string>& headers,
                                     const DownloadOptions& options, const DownloadSink& sink,
                                     const DownloadProgress& progress = {});

}  // namespace lanewatch
