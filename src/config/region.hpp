#pragma once
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch {

// Upper-cases the text (Unicode, no trimming) and maps it to its canonical platform code,
// e.g. "euw" -> "EUW1". Anything else fails with "Unknown region: " and the text as given.
Result<std::string> normalize_region(std::string_view text);

}  // namespace lanewatch
