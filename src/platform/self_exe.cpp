/*
 * Builds a random file name from a stem.
 */
#include "platform/self_exe.hpp"

#include <random>

namespace lanewatch::platform {

std::string NewFile::unique_name(const std::string& stem) {
    std::random_device random;
    std::uint64_t bits = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix(12, '0');
    for (auto& c : suffix) {
        // Takes the lowest four bits first, so 0x2f gives f, then 2; 12 digits use 48 bits.
        c = digits[bits & 0xf];
        bits >>= 4;
    }
    return stem + "-" + suffix;
}

}  // namespace lanewatch::platform
