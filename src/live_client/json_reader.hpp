#pragma once
// A strict JSON reader that builds the generic nlohmann::json tree directly. It accepts what
// nlohmann::json::parse accepts (RFC 8259, UTF-8 only, a leading byte-order mark skipped,
// numbers classified the same way, the last of duplicate keys kept), at a fraction of the
// cost: a poll's answer is read on every poll.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace lanewatch {

// Exactly one JSON value, optionally surrounded by whitespace; nothing on any syntax error.
std::optional<nlohmann::json> read_json(std::string_view text);

}  // namespace lanewatch
