/*
 * Hashes data piecewise with SHA-256 through Windows CNG: create() opens the provider and a hash
 * object, update() may run many times, and finish() writes the digest once, all tied together by
 * an ok flag that stays false after a failure.
 */
#include "platform/sha256.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <bcrypt.h>

#include <vector>

namespace lanewatch::platform {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = true;
    // The hash goes before the provider it was created from. The null checks cover a create() that
    // failed halfway.
    ~State() {
        if (hash != nullptr) ::BCryptDestroyHash(hash);
        if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Result<Sha256> Sha256::create() {
    auto state = std::make_unique<State>();
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0))) {
        return fail("cannot set up SHA-256");
    }
    return Sha256(std::move(state));
}

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const char> bytes) {
    while (state_->ok && !bytes.empty()) {
        // CNG takes a 32-bit length, so a long span goes in pieces of at most 1 GiB: 2.5 GiB
        // becomes 1, 1 and 0.5.
        const ULONG chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<ULONG>(bytes.size());
        // CNG takes a non-const pointer but does not write through it.
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        state_->ok = BCRYPT_SUCCESS(::BCryptHashData(state_->hash, data, chunk, 0));
        bytes = bytes.subspan(chunk);
    }
}

bool Sha256::finish(std::span<unsigned char, kDigestSize> digest) {
    if (!state_->ok ||
        !BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        return false;
    }
    // Spends the object: a later update() does nothing and a second finish() returns false.
    state_->ok = false;
    return true;
}

}  // namespace lanewatch::platform
