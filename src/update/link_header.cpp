#include "update/link_header.hpp"

#include "support/text.hpp"

namespace lanewatch::update {
namespace {

bool starts_with_icase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && ascii_iequals(s.substr(0, prefix.size()), prefix);
}

// "https://host:port" of an absolute http(s) URL; empty for anything else.
std::string_view origin_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    const auto path = url.find_first_of("/?#", scheme_end + 3);
    return url.substr(0, path);
}

bool has_next_relation(std::string_view params) {
    // params: `; rel="next"; title="x"` — look for a rel parameter whose value lists "next".
    while (!params.empty()) {
        const auto semi = params.find(';');
        if (semi == std::string_view::npos) break;
        params.remove_prefix(semi + 1);
        // A quoted value may contain ';'; find this parameter's end outside quotes.
        std::size_t end = 0;
        bool quoted = false;
        for (; end < params.size(); ++end) {
            if (params[end] == '"') quoted = !quoted;
            if (params[end] == ';' && !quoted) break;
        }
        std::string_view param = trim(params.substr(0, end));
        const auto eq = param.find('=');
        if (eq != std::string_view::npos && ascii_iequals(trim(param.substr(0, eq)), "rel")) {
            std::string_view value = trim(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            while (!value.empty()) {
                const auto space = value.find(' ');
                if (ascii_iequals(value.substr(0, space), "next")) return true;
                if (space == std::string_view::npos) break;
                value = trim(value.substr(space + 1));
            }
            return false;  // only the first rel parameter counts
        }
        params.remove_prefix(end);
    }
    return false;
}

}  // namespace

std::optional<std::string> next_page_url(std::string_view header, std::string_view request_url) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        const auto open = header.find('<', pos);
        if (open == std::string_view::npos) return std::nullopt;
        const auto close = header.find('>', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        // This link's parameters run to the next ',' outside quotes.
        std::size_t end = close + 1;
        bool quoted = false;
        for (; end < header.size(); ++end) {
            if (header[end] == '"') quoted = !quoted;
            if (header[end] == ',' && !quoted) break;
        }
        if (has_next_relation(header.substr(close + 1, end - close - 1))) {
            const std::string_view target = trim(header.substr(open + 1, close - open - 1));
            std::string url;
            if (starts_with_icase(target, "https://") || starts_with_icase(target, "http://")) {
                // The list's pages come from where its first page came from: a link
                // elsewhere would send the next request, and trust, to another server.
                const auto origin = origin_of(request_url);
                if (origin.empty() || !ascii_iequals(origin_of(target), origin)) return std::nullopt;
                url = std::string(target);
            } else if (target.starts_with('/') && !target.starts_with("//")) {
                const auto origin = origin_of(request_url);
                if (origin.empty()) return std::nullopt;
                url = std::string(origin) + std::string(target);
            } else {
                return std::nullopt;
            }
            if (starts_with_icase(request_url, "https://") && !starts_with_icase(url, "https://")) return std::nullopt;
            return url;
        }
        pos = end + 1;
    }
    return std::nullopt;
}

}  // namespace lanewatch::update
