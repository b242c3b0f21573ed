#pragma once
// The release server: a Gitea (REST API v1) holding this program's releases.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "support/http.hpp"
#include "update/failure.hpp"
#include "update/release.hpp"

namespace lanewatch::update {

inline constexpr const char* UPDATE_REPO_OWNER = "quillon";
inline constexpr const char* UPDATE_REPO_NAME = "lanewatch";
// The built-in base URL; also the address every failure message offers for a manual
// download, even when LANEWATCH_UPDATE_HOST points elsewhere.
inline constexpr const char* DEFAULT_UPDATE_BASE_URL = "https://releases.lanewatch.app";

// LANEWATCH_UPDATE_HOST when set, valid UTF-8 and not empty, verbatim; else the default.
std::string update_base_url();

// `base` + "/api/v1/repos/quillon/lanewatch/releases" (a trailing slash on `base` is kept,
// giving "//api/...", as the server may expect what it was told).
std::string releases_url(std::string_view base);

// The list requests' client settings: connect within 10 s, the whole answer within 30 s,
// up to 10 redirects (a server moved to https), never from https down to http, and a page
// of at most 4 MiB (a real one is a few hundred KiB; a bigger one is refused, not read).
HttpOptions list_options(const std::string& ca_file);
inline constexpr std::size_t MAX_LIST_PAGE_BYTES = 4u * 1024u * 1024u;

// How a transport failure reads: below HTTP (no connection, name, TLS, no answer in time,
// stopped) it is Unreachable; once the server had begun to answer (a body cut off or over
// its cap) it is what it is, "<what> failed after the server answered: <why>", kind Other.
Error transport_failure(const Error& failure, std::string_view what,
                        std::source_location where = std::source_location::current());

struct ReleasePage {
    std::vector<Release> releases;
    std::optional<std::string> next_url;  // from the answer's Link header
};

// One page of the release list. A status outside 200 to 299 fails with kind Status, a
// transport failure as transport_failure says, a malformed list with Other.
Result<ReleasePage> fetch_release_page(HttpClient& client, const std::string& url, std::stop_token stop = {});

}  // namespace lanewatch::update
