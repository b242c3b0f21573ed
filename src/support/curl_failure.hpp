#pragma once
// How the HTTP layer's requests and downloads sort a libcurl result code. Internal to
// src/support: included only by the files that talk to libcurl.

#include <curl/curl.h>

namespace lanewatch::detail {

// The codes that mean the peer could not be reached: name not resolved, nothing
// listening, or the TLS handshake (certificate checks included) failed.
inline bool is_connect_code(CURLcode code) {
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

}  // namespace lanewatch::detail
