#pragma once
// Release signatures in minisign's formats, checked with libsodium: a release is trusted only
// when a key this build embeds signed exactly the file it offers, and said in the signed
// ("trusted") comment which version and file it is, so an older or another platform's signed
// file cannot be passed off as this one.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.hpp"

namespace lanewatch::update {

using KeyId = std::array<unsigned char, 8>;

// A minisign public key, from the base64 line of its ".pub" file.
struct PublicKey {
    KeyId id{};
    std::array<unsigned char, 32> key{};
};

// Exactly 56 base64 characters (surrounding blanks aside) holding "Ed", the id and the key.
Result<PublicKey> parse_public_key(std::string_view line);

// An id as minisign writes it in its files' comments: 16 upper-case hex digits, the last byte
// first ("FA47B6358E6F5593").
std::string key_id_text(const KeyId& id);

// "key FA47B6358E6F5593", or "one of the keys A, B" (two are trusted while a key is rotated).
std::string describe_keys(std::span<const PublicKey> keys);

// The keys this build trusts (LANEWATCH_RELEASE_PUBLIC_KEYS at configure time; none by
// default). A malformed one stops the configure step, so this never fails at run time.
std::vector<PublicKey> embedded_release_keys();

// A ".minisig" file: four lines, "untrusted comment: …", the signature, "trusted comment: …"
// and the signature over the signature and that comment.
struct Signature {
    bool prehashed = true;  // "ED": over the file's BLAKE2b-512; "Ed" (legacy): over the file
    KeyId key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;
    std::array<unsigned char, 64> comment_signature{};
};

// Strict: those four lines, each ended by a line feed (a carriage return before it is allowed),
// nothing after them, known algorithms, base64 of exactly the right length, comments without
// control characters.
Result<Signature> parse_signature(std::string_view text);

enum class Refusal : std::uint8_t {
    Malformed,         // not a minisign signature
    UnknownKey,        // made with a key this build does not trust
    Forged,            // the signature or its trusted comment is not what the key signed
    WrongComment,      // signed, but for another version or file
    FileAltered,       // the file is not the one the key signed
};

// A refusal is an Error of one of the kinds above, its message one line, for "…: <message>".

// What can be checked before the file is downloaded: the signature file is well-formed, was
// made with one of `trusted`, its trusted comment is that key's and names `expected_comment`
// exactly ("lanewatch 1.4.0 lanewatch-1.4.0-windows-x86_64.zip").
struct SignedBy {
    Signature signature;
    PublicKey key;
};
Result<SignedBy> check_signature(std::string_view minisig, std::span<const PublicKey> trusted,
                                 std::string_view expected_comment);

// BLAKE2b-512 of a file as it streams past, for a prehashed signature.
class FileDigest {
public:
    FileDigest();
    void update(std::string_view bytes);
    std::array<unsigned char, 64> finish();

private:
    alignas(64) std::array<unsigned char, 384> state_{};  // crypto_generichash_state
};

// The file's half of the check: a prehashed signature over `blake2b`, a legacy one over the
// file's `bytes` (only then needed; libsodium cannot verify those in pieces).
Result<void> verify_file_digest(const SignedBy& signer, const std::array<unsigned char, 64>& blake2b);
Result<void> verify_file_bytes(const SignedBy& signer, std::string_view bytes);

}  // namespace lanewatch::update
