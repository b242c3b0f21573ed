/*
 * Runs one blocking GET and passes the body to the caller's sink piece by piece, so a large file
 * is never held in memory. http_download sets up a handle of its own for each call, and curl then
 * calls the functions before it while the transfer runs. They share one Transfer, in which they
 * note what arrived and why they stopped. Afterwards those notes and curl's result code are
 * turned, in a fixed order, into a DownloadResult or an Error.
 */
#include "support/http_download.hpp"

#include <curl/curl.h>

#include <fmt/format.h>

#include <memory>
#include <string_view>

#include "support/curl_failure.hpp"
#include "support/text.hpp"

namespace lanewatch {
namespace {

// The state of one call, kept on http_download's stack; its pointers refer to that call's
// arguments. The flags are needed because a callback can only abort, and curl reports
// CURLE_WRITE_ERROR whatever the reason was.
struct Transfer {
    CURL* easy = nullptr;
    const DownloadSink* sink = nullptr;
    const DownloadProgress* progress = nullptr;
    long status = 0;  // of the answer whose body is arriving
    std::uint64_t received = 0;
    std::uint64_t max_bytes = 0;
    bool too_large = false;
    bool sink_refused = false;
    bool error_status = false;
    bool established = false;
    // Of the answer whose headers arrived last (each redirect's answer starts afresh).
    bool declared_length = false;
    bool chunked = false;
};

// The views are not null-terminated, so the sizes are compared first and the comparison is bounded
// by them.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && curl_strnequal(a.data(), b.data(), a.size()) != 0;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    // Without this reset, a Content-Length on a 302 would make the final answer look as if it had
    // declared its length.
    if (line.starts_with("HTTP/")) {
        t.declared_length = false;
        t.chunked = false;
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    const std::string_view name = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    if (iequals(name, "Content-Length")) t.declared_length = true;
    // The last coding applied is the framing; "chunked" is only ever the last.
    if (iequals(name, "Transfer-Encoding") && value.size() >= 7 && iequals(value.substr(value.size() - 7), "chunked")) {
        // For "gzip, chunked", 13 characters long, the last 7 start at offset 6 and match.
        t.chunked = true;
    }
    return n;
}

// Runs before the request is sent; any other return value would abort the transfer.
int on_connection_ready(void* user, char*, char*, int, int) {
    static_cast<Transfer*>(user)->established = true;
    return CURL_PREREQFUNC_OK;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // The headers are complete when the first body bytes arrive, so the code is final and is read
    // only once. With redirects turned off, a 302 that has a body ends up here too and counts as
    // an error status.
    if (t.status == 0) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
    if (t.status < 200 || t.status > 299) {
        t.error_status = true;  // the caller only needs the status; do not read the error page
        return 0;
    }
    // A body without a declared length is held to the cap as it arrives.
    if (n > t.max_bytes - t.received) {
        // With a cap of 100 and 90 received, a piece of 10 passes and one of 11 is refused whole.
        // As received never exceeds max_bytes, the subtraction cannot wrap, whereas adding n to
        // received could.
        t.too_large = true;
        return 0;
    }
    t.received += n;
    // The view points into curl's buffer, so the sink must use or copy the bytes before it
    // returns.
    if (!(*t.sink)(std::string_view(data, n))) {
        t.sink_refused = true;
        return 0;
    }
    return n;
}

int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.progress != nullptr && *t.progress && !t.error_status) {
        std::optional<std::uint64_t> total;
        // curl reports zero for an unknown length, which is passed on as no total.
        if (dltotal > 0) total = static_cast<std::uint64_t>(dltotal);
        (*t.progress)(static_cast<std::uint64_t>(dlnow), total);
    }
    return 0;
}

struct EasyFree {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

Result<DownloadResult> http_download(std::string_view url, const std::vector<std::string>& headers,
                                     const DownloadOptions& options, const DownloadSink& sink,
                                     const DownloadProgress& progress) {
    std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
    if (!easy) return std::unexpected(http_failure(HttpFailureKind::Other, "cannot create a libcurl handle"));
    CURL* e = easy.get();

    std::unique_ptr<curl_slist, ListFree> header_list;
    for (const auto& h : headers) {
        curl_slist* next = curl_slist_append(header_list.get(), h.c_str());
        if (next == nullptr) return std::unexpected(http_failure(HttpFailureKind::Other, "out of memory"));
        (void)header_list.release();
        // Appending to a non-empty list returns the same head, so ownership is released first;
        // otherwise reset would free the list it is about to hold. If the append fails,
        // header_list still owns the old list and frees it.
        header_list.reset(next);
    }

    const std::string url_text(url);
    const bool from_https = url_text.size() >= 8 && curl_strnequal(url_text.c_str(), "https://", 8);
    Transfer transfer;
    transfer.easy = e;
    transfer.sink = &sink;
    transfer.progress = &progress;
    transfer.max_bytes = options.max_bytes;
    char error_buffer[CURL_ERROR_SIZE] = {};

    bool ok = true;
    // After the first failure the remaining options are skipped, so one check at the end is
    // enough. curl_easy_setopt is variadic and does not convert its argument, hence the L suffixes
    // and casts.
    auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(e, opt, value) == CURLE_OK; };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_ERRORBUFFER, error_buffer);
    set(CURLOPT_URL, url_text.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, options.max_redirects);
    // Once on https, every further hop must be https too.
    set(CURLOPT_REDIR_PROTOCOLS_STR, from_https ? "https" : "http,https");
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_HTTPHEADER, header_list.get());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_window.count()));
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    if (!options.ca_file.empty()) set(CURLOPT_CAINFO, options.ca_file.c_str());
    if (!options.user_agent.empty()) set(CURLOPT_USERAGENT, options.user_agent.c_str());
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &transfer);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &on_progress);
    set(CURLOPT_XFERINFODATA, &transfer);
    set(CURLOPT_PREREQFUNCTION, &on_connection_ready);
    set(CURLOPT_PREREQDATA, &transfer);
    if (!ok) return std::unexpected(http_failure(HttpFailureKind::Other, "cannot configure the libcurl handle"));

    // The body of each redirect answer is skipped by curl; on_body sees the final one's.
    const CURLcode result = curl_easy_perform(e);

    DownloadResult done;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &done.status);
    if (const char* effective = nullptr; curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
        done.url = effective;
    }
    long http_version = 0;
    curl_easy_getinfo(e, CURLINFO_HTTP_VERSION, &http_version);
    // An HTTP/1.x body with neither mark ends when the connection closes, so curl can return
    // CURLE_OK for a truncated file; end_marked is then false. Later versions mark the end in
    // their own framing. An unknown version counts as unmarked.
    done.end_marked = transfer.declared_length || transfer.chunked ||
                      (http_version != CURL_HTTP_VERSION_NONE && http_version != CURL_HTTP_VERSION_1_0 &&
                       http_version != CURL_HTTP_VERSION_1_1);
    // error_status must be tested before the failures below: for a 404 with a page, on_body
    // returned 0 and result is CURLE_WRITE_ERROR.
    if (result == CURLE_OK || transfer.error_status) {
        // An error answer without a body, or one cut short on purpose.
        return done;
    }
    // curl rejects the declared length before on_body runs, so error_status is still false here.
    if (done.status != 0 && (done.status < 200 || done.status > 299) && result == CURLE_FILESIZE_EXCEEDED) {
        return done;  // an error answer announcing a huge body is still just its status
    }
    if (transfer.sink_refused) {
        return std::unexpected(http_failure(HttpFailureKind::Other, "download stopped by its receiver", done.status));
    }
    if (result == CURLE_FILESIZE_EXCEEDED || transfer.too_large) {
        return std::unexpected(http_failure(HttpFailureKind::Other,
                                           fmt::format("the file is larger than the limit of {} bytes", options.max_bytes),
                                           done.status));
    }
    if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        long hops = 0;
        curl_easy_getinfo(e, CURLINFO_REDIRECT_COUNT, &hops);
        const char* to = nullptr;
        curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &to);
        // An unsupported scheme in the caller's own URL gives the same code, but with no hop and
        // no redirect target; it falls through to the general description.
        if (hops > 0 || to != nullptr) {
            return std::unexpected(http_failure(
                HttpFailureKind::Other,
                fmt::format("redirect to {} refused: only https may follow https", to != nullptr ? to : done.url)));
        }
    }
    std::string description = curl_easy_strerror(result);
    if (error_buffer[0] != '\0') {
        description += ": ";
        description += error_buffer;
    }
    // A time-out or reset has the same code before and after set-up, so established decides: a
    // stalled TLS handshake is Connect, a stalled body is Other.
    HttpFailureKind kind = HttpFailureKind::Other;
    if (detail::is_connect_code(result)) {
        kind = HttpFailureKind::Connect;
    } else if (!transfer.established && (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_RECV_ERROR ||
                                         result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING)) {
        kind = HttpFailureKind::Connect;
    }
    std::optional<long> status;
    // A 200 whose body breaks off carries 200 as its code; no answer (0) or only an interim 1xx
    // carries none.
    if (kind == HttpFailureKind::Other && done.status >= 200) status = done.status;
    return std::unexpected(http_failure(kind, std::move(description), status));
}

}  // namespace lanewatch
