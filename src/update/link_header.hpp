#pragma once
// Pagination of the release list: the `Link` response header (RFC 8288) that announces the
// next page, e.g. `<https://host/api/v1/repos/o/r/releases?page=2&limit=30>; rel="next"`.

#include <optional>
#include <string>
#include <string_view>

namespace lanewatch::update {

// The target of the link whose relation types include "next" (case-insensitive), as an
// absolute URL: an absolute http(s) target of the same origin (scheme, host and port) as
// `request_url` as it stands, a path ("/…") joined to that origin. Nothing when there is
// no such link or it cannot be used: a relative reference of another form, another
// scheme, another origin, or a step from https down to http.
std::optional<std::string> next_page_url(std::string_view link_header, std::string_view request_url);

}  // namespace lanewatch::update
