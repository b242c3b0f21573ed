#include "support/http.hpp"

#include <curl/curl.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "support/curl_failure.hpp"
#include "support/text.hpp"

namespace lanewatch {

Error http_failure(HttpFailureKind kind, std::string description, std::optional<long> status,
                   std::source_location where) {
    Error failure = Error(std::move(description), where).of_kind(kind);
    if (status) failure.with_code(*status);
    return failure;
}

namespace {

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

struct Transfer {
    HttpResponse response;
    std::size_t max_body = 0;
    bool body_too_large = false;
    bool established = false;     // a connection was set up or reused and the request is about to go out
    bool answer_started = false;  // a byte of the answer arrived (status line, header or body)
};

// Called once the connection is ready for the request: TCP connected and any TLS handshake
// done, or an existing connection reused.
int on_connection_ready(void* user, char*, char*, int, int) {
    static_cast<Transfer*>(user)->established = true;
    return CURL_PREREQFUNC_OK;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    t.answer_started = true;
    const std::size_t n = size * count;
    if (n > t.max_body - std::min(t.max_body, t.response.body.size())) {
        t.body_too_large = true;
        return 0;  // makes curl fail the transfer with CURLE_WRITE_ERROR
    }
    t.response.body.append(data, n);
    return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.answer_started = true;
    auto& headers = transfer.response.headers;
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        // A new response block (after 100 Continue, or the final one): only the last counts.
        headers.clear();
        return n;
    }
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // An obsolete folded continuation of the previous header's value.
        if (!headers.empty()) {
            auto more = trim(line);
            if (!more.empty()) {
                headers.back().second += ' ';
                headers.back().second += more;
            }
        }
        return n;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;  // the blank line ending the block
    headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    return n;
}

// The failures of a request that went out on a reused connection the peer had already
// given up: the send fails, or the receive ends or is reset before any byte of the answer.
bool is_stale_connection_code(CURLcode code) {
    return code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // lower case; an IPv6 address in brackets
    std::string port;    // the scheme's default when the URL names none
};

std::optional<UrlParts> url_parts(const std::string& url) {
    CURLU* u = curl_url();
    if (u == nullptr) return std::nullopt;
    std::optional<UrlParts> parts;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        auto part = [u](CURLUPart which, unsigned flags) {
            char* value = nullptr;
            std::string text;
            if (curl_url_get(u, which, &value, flags) == CURLUE_OK && value != nullptr) text = value;
            curl_free(value);
            return text;
        };
        parts = UrlParts{part(CURLUPART_SCHEME, 0), part(CURLUPART_HOST, 0), part(CURLUPART_PORT, CURLU_DEFAULT_PORT)};
        std::transform(parts->scheme.begin(), parts->scheme.end(), parts->scheme.begin(), ascii_lower);
        std::transform(parts->host.begin(), parts->host.end(), parts->host.begin(), ascii_lower);
    }
    curl_url_cleanup(u);
    return parts;
}

// "localhost", "[::1]" and the dotted 127.0.0.0/8 block.
bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    return host.starts_with("127.") &&
           std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Header lines that carry credentials, which stay with the origin they were meant for.
bool is_credential_header(std::string_view line) {
    for (std::string_view name : {std::string_view("Authorization:"), std::string_view("Cookie:")}) {
        if (line.size() >= name.size() && iequals(line.substr(0, name.size()), name)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (iequals(n, name)) return std::string_view(v);
    }
    return std::nullopt;
}

struct HttpClient::Impl {
    HttpOptions options;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    char error_buffer[CURL_ERROR_SIZE] = {};

    ~Impl() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (multi != nullptr) curl_multi_cleanup(multi);
    }
};

Result<HttpClient> HttpClient::create(HttpOptions options) {
    if (!options.ca_file.empty()) {
        std::FILE* f = std::fopen(options.ca_file.c_str(), "rb");
        if (f == nullptr) return fail(fmt::format("cannot read CA file {}", options.ca_file));
        std::fclose(f);
    }
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    impl->multi = curl_multi_init();
    impl->easy = curl_easy_init();
    if (impl->multi == nullptr || impl->easy == nullptr) return fail("cannot create a libcurl handle");

    const HttpOptions& o = impl->options;
    CURL* e = impl->easy;
    bool ok = true;
    auto set = [&](CURLoption opt, auto value) { ok = ok && curl_easy_setopt(e, opt, value) == CURLE_OK; };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, impl->error_buffer);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(o.total_timeout.count()));
    if (o.stall_timeout.count() > 0) {
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(o.stall_timeout.count()));
    }
    // A stop or a connect time-out during a name lookup leaves curl's resolver thread to
    // finish on its own instead of waiting for getaddrinfo to return.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_SSL_VERIFYPEER, o.verify_tls ? 1L : 0L);
    set(CURLOPT_SSL_VERIFYHOST, o.verify_tls ? 2L : 0L);
    if (!o.ca_file.empty()) set(CURLOPT_CAINFO, o.ca_file.c_str());
    if (!o.user_agent.empty()) set(CURLOPT_USERAGENT, o.user_agent.c_str());
    // A declared length above the cap fails before any of the body is read.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.max_body_bytes));
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_PREREQFUNCTION, &on_connection_ready);
    if (!ok) return fail("cannot configure the libcurl handle");
    return HttpClient(std::move(impl));
}

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

const HttpOptions& HttpClient::options() const noexcept { return impl_->options; }

namespace {

// One request on the client's handle, without following redirects.
struct Attempt {
    Attempt(Result<HttpResponse> result) : outcome(std::move(result)) {}
    Result<HttpResponse> outcome;
    bool stale_connection = false;  // a reused connection failed before any byte of the answer
    std::string redirect_url;       // where a 3xx answer's Location points, made absolute
};

}  // namespace

struct HttpClient::Request {
    static Attempt perform(Impl& impl, const std::string& url, curl_slist* header_list, const std::stop_token& stop,
                           bool fresh_connection) {
        CURL* e = impl.easy;
        Transfer transfer;
        transfer.max_body = impl.options.max_body_bytes;
        impl.error_buffer[0] = '\0';

        const auto parts = url_parts(url);
        // An empty proxy name turns the environment's proxy off; none lets curl read it.
        const bool loopback = parts && is_loopback_host(parts->host);
        curl_easy_setopt(e, CURLOPT_PROXY, loopback ? "" : nullptr);
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, fresh_connection ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, header_list);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, &transfer);

        // The transfer runs on the client's multi handle so that a stop request can wake the
        // wait at once (curl_multi_wakeup is safe from any thread); the multi handle also owns
        // the connection cache that keeps the connection between requests.
        CURLcode result = CURLE_OK;
        bool was_stopped = false;
        if (curl_multi_add_handle(impl.multi, e) != CURLM_OK) {
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
            return {std::unexpected(http_failure(HttpFailureKind::Other, "cannot start the request"))};
        }
        {
            std::stop_callback wake(stop, [&impl] { curl_multi_wakeup(impl.multi); });
            bool done = false;
            while (!done) {
                int running = 0;
                CURLMcode mc = curl_multi_perform(impl.multi, &running);
                if (mc != CURLM_OK) {
                    result = CURLE_FAILED_INIT;
                    snprintf(impl.error_buffer, sizeof impl.error_buffer, "%s", curl_multi_strerror(mc));
                    break;
                }
                int queued = 0;
                while (CURLMsg* msg = curl_multi_info_read(impl.multi, &queued)) {
                    if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
                        result = msg->data.result;
                        done = true;
                    }
                }
                if (done) break;
                if (stop.stop_requested()) {
                    was_stopped = true;
                    break;
                }
                // The time-outs are enforced by curl itself; the poll only needs to return
                // for socket activity, curl's timers or a wake-up.
                mc = curl_multi_poll(impl.multi, nullptr, 0, 1000, nullptr);
                if (mc != CURLM_OK && mc != CURLM_UNRECOVERABLE_POLL) {
                    result = CURLE_FAILED_INIT;
                    snprintf(impl.error_buffer, sizeof impl.error_buffer, "%s", curl_multi_strerror(mc));
                    break;
                }
            }
        }
        curl_multi_remove_handle(impl.multi, e);  // an unfinished transfer's connection is closed
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);

        if (was_stopped) return {stopped_failure()};
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            transfer.response.status = status;
            Attempt attempt{std::move(transfer.response)};
            char* location = nullptr;
            if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
                attempt.redirect_url = location;
            }
            return attempt;
        }

        // curl resets the response code for every transfer, so a non-zero code here belongs to
        // this answer: its status line arrived before the failure.
        long answered_status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answered_status);
        std::optional<long> status;
        if (answered_status >= 200) status = answered_status;

        if (transfer.body_too_large || result == CURLE_FILESIZE_EXCEEDED) {
            return {std::unexpected(http_failure(
                HttpFailureKind::Other,
                fmt::format("response body larger than the limit of {} bytes", impl.options.max_body_bytes), status))};
        }

        std::string description = curl_easy_strerror(result);
        if (impl.error_buffer[0] != '\0') {
            description += ": ";
            description += impl.error_buffer;
        }

        const bool established = transfer.established;
        HttpFailureKind kind = HttpFailureKind::Other;
        if (detail::is_connect_code(result)) {
            kind = HttpFailureKind::Connect;
        } else if (!established && (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_RECV_ERROR ||
                                    result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING)) {
            // Timed out, reset or closed by the peer before the connection was set up.
            kind = HttpFailureKind::Connect;
        }
        long new_connections = 0;
        curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &new_connections);
        Attempt attempt{std::unexpected(
            http_failure(kind, std::move(description), kind == HttpFailureKind::Other ? status : std::nullopt))};
        attempt.stale_connection =
            established && new_connections == 0 && !transfer.answer_started && is_stale_connection_code(result);
        return attempt;
    }

    static std::unexpected<Error> stopped_failure() {
        return std::unexpected(http_failure(HttpFailureKind::Stopped, "request stopped"));
    }
};

Result<HttpResponse> HttpClient::get(std::string_view url, const std::vector<std::string>& headers,
                                     std::stop_token stop) {
    if (stop.stop_requested()) return Request::stopped_failure();
    Impl& impl = *impl_;

    std::vector<std::string> hop_headers(headers.begin(), headers.end());
    std::string current(url);
    for (int redirects = 0;; ++redirects) {
        curl_slist* header_list = nullptr;
        for (const auto& h : hop_headers) {
            curl_slist* next = curl_slist_append(header_list, h.c_str());
            if (next == nullptr) {
                curl_slist_free_all(header_list);
                return std::unexpected(http_failure(HttpFailureKind::Other, "out of memory"));
            }
            header_list = next;
        }
        Attempt attempt = Request::perform(impl, current, header_list, stop, false);
        if (attempt.stale_connection && !stop.stop_requested()) {
            attempt = Request::perform(impl, current, header_list, stop, true);
        }
        curl_slist_free_all(header_list);

        if (!attempt.outcome || impl.options.max_redirects <= 0 || !is_followed_redirect(attempt.outcome->status) ||
            attempt.redirect_url.empty()) {
            return std::move(attempt.outcome);
        }
        if (redirects == impl.options.max_redirects) {
            return std::unexpected(http_failure(
                HttpFailureKind::Other, fmt::format("too many redirects (more than {})", impl.options.max_redirects)));
        }
        const auto from = url_parts(current);
        const auto to = url_parts(attempt.redirect_url);
        if (!to || (to->scheme != "http" && to->scheme != "https")) {
            return std::unexpected(
                http_failure(HttpFailureKind::Other, "redirect to an unsupported address: " + attempt.redirect_url));
        }
        if (from && from->scheme == "https" && to->scheme != "https") {
            return std::unexpected(http_failure(HttpFailureKind::Other,
                                               "redirect from https to http refused: " + attempt.redirect_url));
        }
        if (!from || from->scheme != to->scheme || from->host != to->host || from->port != to->port) {
            std::erase_if(hop_headers, [](const std::string& h) { return is_credential_header(h); });
        }
        current = std::move(attempt.redirect_url);
    }
}

Result<void> http_global_init() {
    static std::once_flag once;
    static CURLcode code = CURLE_OK;
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (code != CURLE_OK) return fail(fmt::format("cannot initialise libcurl: {}", curl_easy_strerror(code)));
    return {};
}

}  // namespace lanewatch
