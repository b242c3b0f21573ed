#pragma once
// SHA-256 over a stream of bytes, from the system's cryptography (OpenSSL's libcrypto on
// POSIX, CNG on Windows).

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "support/error.hpp"

namespace lanewatch::platform {

class Sha256 {
public:
    static Result<Sha256> create();

    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    void update(std::span<const char> bytes);
    // The digest of everything given so far as 64 lower-case hex digits; the hasher is
    // spent afterwards.
    std::string hex_digest();

    struct State;

private:
    static constexpr std::size_t kDigestSize = 32;
    explicit Sha256(std::unique_ptr<State> state);
    // Ends the hashing into `digest`; false when any step failed. The hasher is spent.
    bool finish(std::span<unsigned char, kDigestSize> digest);
    std::unique_ptr<State> state_;
};

}  // namespace lanewatch::platform
