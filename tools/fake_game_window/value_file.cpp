/*
 * Opens the file afresh on each call and takes its leading integer, ignoring whatever follows the
 * number.
 */
#include "value_file.hpp"

#include <fstream>

namespace lanewatch::fake_game {

std::optional<std::uint32_t> read_value_file(const std::string& path) {
    std::ifstream in(path);
    long long value = -1;
    if (!(in >> value) || value < 0 || value > 999) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace lanewatch::fake_game
