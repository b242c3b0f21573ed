#pragma once
// Game-time arithmetic shared by the panels that print a clock.

#include <cstdint>
#include <string>

namespace lanewatch {

// Seconds truncated toward zero; NaN counts as 0 and values beyond the 64-bit range saturate,
// so a corrupt game time can never make the conversion undefined.
std::int64_t whole_seconds(double seconds);

// "m:ss": minutes unpadded, seconds two digits. A negative count keeps its sign in front
// ("-0:05") rather than producing mixed-sign fields.
std::string clock_text(std::int64_t seconds);

}  // namespace lanewatch
