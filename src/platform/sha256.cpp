/*
 * Turns the finished digest into hex text.
 */
#include "platform/sha256.hpp"

#include <array>

namespace lanewatch::platform {

std::string Sha256::hex_digest() {
    std::array<unsigned char, kDigestSize> digest{};
    // Empty text tells the caller that finish failed.
    if (!finish(digest)) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * digest.size());
    for (unsigned char b : digest) {
        // High half first: 0x2f becomes 2, then f.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace lanewatch::platform
