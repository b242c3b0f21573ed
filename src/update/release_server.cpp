/*
 * Asks a release server for one page of releases and turns the answer into Release records plus
 * the address of the page after it. The base address comes from the environment or the built-in
 * default, and releases_url builds the list URL from it. fetch_release_page requests a URL, sorts
 * failures by where they arose and parses the body; following `next_url` is left to the caller.
 */
#include "update/release_server.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "support/text.hpp"
#include "update/link_header.hpp"

namespace lanewatch::update {

std::string update_base_url() {
    const char* value = std::getenv("LANEWATCH_UPDATE_HOST");
    if (value != nullptr && *value != '\0' && well_formed_utf8(value)) return value;
    return DEFAULT_UPDATE_BASE_URL;
}

HttpOptions list_options(const std::string& ca_file) {
    HttpOptions options;
    options.ca_file = ca_file;
    options.max_redirects = 10;
    options.max_body_bytes = MAX_LIST_PAGE_BYTES;
    return options;
}

Error transport_failure(const Error& failure, std::string_view what, std::source_location where) {
    const std::string why = printable_line(failure.message());
    // Only an Other failure that carries a code counts as the server having answered; an Other
    // without one falls through to Unreachable.
    if (failure.is(HttpFailureKind::Other) && failure.code()) {
        return Error(fmt::format("{} failed after the server answered: {}", what, why), where);
    }
    return Error(why, where).of_kind(FailureKind::Unreachable);
}

std::string releases_url(std::string_view base) {
    return fmt::format("{}/api/v1/repos/{}/{}/releases", base, UPDATE_REPO_OWNER, UPDATE_REPO_NAME);
}

Result<ReleasePage> fetch_release_page(HttpClient& client, const std::string& url, std::stop_token stop) {
    auto answer = client.get(url, {"Accept: application/json"}, std::move(stop));
    if (!answer) {
        return std::unexpected(transport_failure(answer.error(), fmt::format("Reading the release list {}", printable_line(url))));
    }
    if (answer->status < 200 || answer->status > 299) {
        return fail(FailureKind::Status, fmt::format("HTTP status {} for {}", answer->status, printable_line(url)));
    }
    auto releases = parse_release_list(answer->body);
    if (!releases) {
        return fail(fmt::format("{} (from {})", releases.error().message(), printable_line(url)));
    }
    ReleasePage page;
    page.releases = std::move(*releases);
    // A server may split its links over several Link lines.
    for (const auto& [name, value] : answer->headers) {
        // HTTP header names ignore case. The first Link value that yields a next page is kept, and
        // later ones are not looked at.
        if (ascii_iequals(name, "Link") && !page.next_url) page.next_url = next_page_url(value, url);
    }
    return page;
}

}  // namespace lanewatch::update
