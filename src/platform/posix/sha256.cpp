/*
 * Hashes a byte stream with OpenSSL's EVP interface, keeping the context and a success flag behind
 * one pointer. A failed update clears the flag, so later updates do nothing and finish() returns
 * false.
 */
#include "platform/sha256.hpp"

#include <algorithm>

#include <openssl/evp.h>

namespace lanewatch::platform {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    bool ok = true;
    ~State() { EVP_MD_CTX_free(ctx); }
};

Result<Sha256> Sha256::create() {
    auto state = std::make_unique<State>();
    state->ctx = EVP_MD_CTX_new();
    // The early return frees the context through State's destructor; EVP_MD_CTX_free accepts null,
    // so a failed allocation is fine too.
    if (state->ctx == nullptr || EVP_DigestInit_ex(state->ctx, EVP_sha256(), nullptr) != 1) {
        return fail("cannot set up SHA-256");
    }
    return Sha256(std::move(state));
}

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const char> bytes) {
    if (state_->ok && !bytes.empty()) state_->ok = EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) == 1;
}

bool Sha256::finish(std::span<unsigned char, kDigestSize> digest) {
    unsigned char full[EVP_MAX_MD_SIZE];  // what the call may write, whatever the digest
    unsigned int length = 0;
    if (!state_->ok || EVP_DigestFinal_ex(state_->ctx, full, &length) != 1) return false;
    // Marks the hasher spent: a second finish() or a later update() must not touch the finalised
    // context.
    state_->ok = false;
    if (length != digest.size()) return false;
    std::copy_n(full, digest.size(), digest.begin());
    return true;
}

}  // namespace lanewatch::platform
