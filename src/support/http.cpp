#include "support/http.hpp"

#include <curl/curl.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace lanewatch {

namespace {

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

struct Transfer {
    HttpResponse response;
    std::size_t max_body = 0;
    bool body_too_large = false;
    bool established = false;  // a connection was set up or reused and the request is about to go out
};

// Called once the connection is ready for the request: TCP connected and any TLS handshake
// done, or an existing connection reused.
int on_connection_ready(void* user, char*, char*, int, int) {
    static_cast<Transfer*>(user)->established = true;
    return CURL_PREREQFUNC_OK;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (n > t.max_body - std::min(t.max_body, t.response.body.size())) {
        t.body_too_large = true;
        return 0;  // makes curl fail the transfer with CURLE_WRITE_ERROR
    }
    t.response.body.append(data, n);
    return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& headers = static_cast<Transfer*>(user)->response.headers;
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

bool is_connect_code(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        default:
            return false;
    }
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

std::expected<HttpResponse, HttpFailure> HttpClient::get(std::string_view url, const std::vector<std::string>& headers,
                                                         std::stop_token stop) {
    auto stopped = [] { return std::unexpected(HttpFailure{HttpFailureKind::Stopped, "request stopped"}); };
    if (stop.stop_requested()) return stopped();

    Impl& impl = *impl_;
    CURL* e = impl.easy;
    Transfer transfer;
    transfer.max_body = impl.options.max_body_bytes;
    impl.error_buffer[0] = '\0';

    curl_slist* header_list = nullptr;
    for (const auto& h : headers) {
        curl_slist* next = curl_slist_append(header_list, h.c_str());
        if (next == nullptr) {
            curl_slist_free_all(header_list);
            return std::unexpected(HttpFailure{HttpFailureKind::Other, "out of memory"});
        }
        header_list = next;
    }
    const std::string url_text(url);
    curl_easy_setopt(e, CURLOPT_URL, url_text.c_str());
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
        curl_slist_free_all(header_list);
        return std::unexpected(HttpFailure{HttpFailureKind::Other, "cannot start the request"});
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
    curl_slist_free_all(header_list);

    if (was_stopped) return stopped();
    if (result == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        transfer.response.status = status;
        return std::move(transfer.response);
    }

    // curl resets the response code for every transfer, so a non-zero code here belongs to
    // this answer: its status line arrived before the failure.
    long answered_status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &answered_status);
    std::optional<long> status;
    if (answered_status >= 200) status = answered_status;

    if (transfer.body_too_large || result == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected(HttpFailure{
            HttpFailureKind::Other,
            fmt::format("response body larger than the limit of {} bytes", impl.options.max_body_bytes), status});
    }

    std::string description = curl_easy_strerror(result);
    if (impl.error_buffer[0] != '\0') {
        description += ": ";
        description += impl.error_buffer;
    }

    const bool established = transfer.established;
    HttpFailureKind kind = HttpFailureKind::Other;
    if (is_connect_code(result)) {
        kind = HttpFailureKind::Connect;
    } else if (!established && (result == CURLE_OPERATION_TIMEDOUT || result == CURLE_RECV_ERROR ||
                                result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING)) {
        // Timed out, reset or closed by the peer before the connection was set up.
        kind = HttpFailureKind::Connect;
    }
    return std::unexpected(HttpFailure{kind, std::move(description), kind == HttpFailureKind::Other ? status : std::nullopt});
}

Result<void> http_global_init() {
    static std::once_flag once;
    static CURLcode code = CURLE_OK;
    std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (code != CURLE_OK) return fail(fmt::format("cannot initialise libcurl: {}", curl_easy_strerror(code)));
    return {};
}

}  // namespace lanewatch
