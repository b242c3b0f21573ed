#pragma once
// A JSON reader stricter than the library default: a key repeated inside one object fails
// the document, and only white space may follow the single top-level value.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/error.hpp"

namespace lanewatch {

// The document as a tree, or a readable description of the first problem
// ("syntax error at byte 17: ...", "teams[0]: duplicate key \"id\"").
Result<nlohmann::json> read_strict_json(std::string_view bytes);

}  // namespace lanewatch
