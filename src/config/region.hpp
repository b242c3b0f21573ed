#pragma once
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch {

// Upper-cases the text (Unicode, no trimming) and maps it to its canonical platform code,
// e.g. "euw" -> "EUW1". Anything else fails with "Unknown region: " and the text as given.
Result<std::string> normalize_region(std::string_view text);

// Every region the table accepts, each code with its short names:
// "NA1 or NA, EUW1 or EUW, …, VN2 or VN (in any case)".
std::string region_choices();

}  // namespace lanewatch
