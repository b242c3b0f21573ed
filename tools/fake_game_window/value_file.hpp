#pragma once
// The counter value a demo keeps in a file for the fake game window: one decimal number.

#include <cstdint>
#include <optional>
#include <string>

namespace lanewatch::fake_game {

// The number in the file; nothing when the file is missing or holds no number from 0 to 999.
std::optional<std::uint32_t> read_value_file(const std::string& path);

}  // namespace lanewatch::fake_game
