#pragma once
// The TOML parser's wording of a syntax error, turned into a player's for the mistakes people
// make in a settings file: a text without quotes, a missing closing quote, a key given twice.

#include <cstddef>
#include <string>
#include <string_view>

namespace lanewatch {

// `description` is the parser's text for an error on line `line` (from 1) of `text`. A mistake
// it knows becomes advice with the line written right ("text values go in quotes:
// region = \"euw\""); any other error keeps the parser's description.
std::string toml_error_in_words(std::string_view description, std::string_view text, std::size_t line);

}  // namespace lanewatch
