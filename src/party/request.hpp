#pragma once
// The lookup request sent to the summoner-data service for one key.

#include <string>
#include <string_view>

namespace lanewatch {

// Keeps ASCII letters and digits; every other byte of the UTF-8 text becomes "%" and two
// upper-case hexadecimal digits ("Sona Main#EUW" -> "Sona%20Main%23EUW").
std::string percent_encode_key(std::string_view key);

// url + "/data/" + region + "/" + the encoded key.
std::string party_request_url(std::string_view url, std::string_view region, std::string_view key);

// The failure text for an error status: "HTTP status 503 Service Unavailable for url (...)".
std::string describe_http_status(long status, std::string_view url);

}  // namespace lanewatch
