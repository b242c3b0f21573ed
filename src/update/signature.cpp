/*
 * Reads minisign keys and signature files and verifies a release file with libsodium, in two
 * halves. check_signature parses the signature file, finds its key by id, verifies the signature
 * over the comment and compares that comment with the expected one. The SignedBy it returns
 * carries signature and key on to verify_file_digest or verify_file_bytes; until one of those
 * succeeds, nothing is known about the file itself. A prehashed signature can be checked from a
 * FileDigest fed as the file streams past, while a legacy one needs all the bytes at once.
 */
#include "update/signature.hpp"

#include <sodium.h>

#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "support/text.hpp"

namespace lanewatch::update {
namespace {

// FileDigest holds libsodium's state in 384 raw bytes aligned to 64, so its header need not
// include sodium.h. A larger state must stop the build here, since the casts below would let
// libsodium write past the array.
static_assert(sizeof(crypto_generichash_state) <= 384 && alignof(crypto_generichash_state) <= 64);
static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_BYTES == 64 && crypto_generichash_BYTES_MAX == 64);

// libsodium picks its implementations once; every entry point here goes through this first.
void ensure_sodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Fails only without a source of randomness, which verifying never uses.
        if (sodium_init() < 0) return;
    });
}

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

// Exactly `out.size()` bytes of standard base64 with padding, nothing else.
bool decode_exact(std::string_view text, std::span<unsigned char> out) {
    ensure_sodium();
    // Every 3 bytes, or a shorter rest, take 4 characters: 42 bytes give (42 + 2) / 3 * 4 = 56, 74
    // give 100 and 64 give 88.
    if (text.size() != (out.size() + 2) / 3 * 4) return false;
    // The spare bytes let an overlong text decode and then be refused by its length: 100
    // characters without padding hold 75 bytes, not the 74 of a signature line.
    std::vector<unsigned char> buffer(out.size() + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // No characters are passed as ignorable, so a blank inside the text ends decoding. Given an
    // end pointer, libsodium can report success although it stopped early; comparing `end` with
    // the text's end catches that.
    if (sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length != out.size()) {
        return false;
    }
    std::memcpy(out.data(), buffer.data(), out.size());
    return true;
}

bool has_control_characters(std::string_view text) {
    for (const char c : text) {
        // As a signed char, UTF-8 bytes from 0x80 up would be negative and count as below 0x20;
        // the cast lets them pass. A tab is refused.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

std::unexpected<Error> refuse(Refusal reason, std::string detail,
                              std::source_location where = std::source_location::current()) {
    return fail(reason, std::move(detail), where);
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view line) {
    line = trim_blanks(line);
    std::array<unsigned char, 42> raw{};
    if (!decode_exact(line, raw)) {
        return fail("not a minisign public key (56 characters of base64 holding 42 bytes)");
    }
    if (raw[0] != 'E' || raw[1] != 'd') return fail("not an Ed25519 minisign public key");
    PublicKey key;
    // The 42 bytes are 2 of algorithm, 8 of key id and 32 of key, hence the offsets 2 and 10.
    std::memcpy(key.id.data(), raw.data() + 2, key.id.size());
    std::memcpy(key.key.data(), raw.data() + 10, key.key.size());
    return key;
}

std::string key_id_text(const KeyId& id) {
    std::string out;
    // Stored bytes 93 55 6F 8E 35 B6 47 FA come out as "FA47B6358E6F5593".
    for (auto it = id.rbegin(); it != id.rend(); ++it) out += fmt::format("{:02X}", *it);
    return out;
}

std::string describe_keys(std::span<const PublicKey> keys) {
    std::string ids;
    for (const PublicKey& k : keys) ids += (ids.empty() ? "" : ", ") + key_id_text(k.id);
    return (keys.size() == 1 ? "key " : "one of the keys ") + ids;
}

Result<Signature> parse_signature(std::string_view text) {
    std::array<std::string_view, 4> lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Three lines with a final line feed arrive here with i = 3 and nothing left; without it
        // the check below fails at i = 2. Both report 3 lines.
        if (text.empty()) return fail(fmt::format("it has {} lines, not 4", i));
        const auto nl = text.find('\n');
        // The last line feed may be missing, as after an editor's save.
        if (nl == std::string_view::npos && i + 1 < lines.size()) {
            return fail(fmt::format("it has {} lines, not 4", i + 1));
        }
        std::string_view line = text.substr(0, nl);
        // One carriage return is dropped; a second stays in the line and is refused by the control
        // character check or the base64 length.
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines[i] = line;
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    }
    if (!text.empty()) return fail("there is more after its 4 lines");
    if (!lines[0].starts_with(UNTRUSTED_PREFIX)) return fail("line 1 is not \"untrusted comment: …\"");
    if (!lines[2].starts_with(TRUSTED_PREFIX)) return fail("line 3 is not \"trusted comment: …\"");

    std::array<unsigned char, 74> raw{};
    if (!decode_exact(lines[1], raw)) return fail("line 2 is not a signature (100 characters of base64)");
    Signature sig;
    if (raw[0] == 'E' && raw[1] == 'D') {
        sig.prehashed = true;
    } else if (raw[0] == 'E' && raw[1] == 'd') {
        sig.prehashed = false;
    } else {
        return fail(fmt::format("its algorithm \"{}\" is neither ED nor Ed",
                                           printable_line(std::string_view(reinterpret_cast<const char*>(raw.data()), 2))));
    }
    std::memcpy(sig.key_id.data(), raw.data() + 2, sig.key_id.size());
    std::memcpy(sig.signature.data(), raw.data() + 10, sig.signature.size());

    const std::string_view comment = lines[2].substr(TRUSTED_PREFIX.size());
    if (has_control_characters(lines[0]) || has_control_characters(comment)) {
        return fail("a comment holds control characters");
    }
    sig.trusted_comment = std::string(comment);
    if (!decode_exact(lines[3], sig.comment_signature)) {
        return fail("line 4 is not a comment signature (88 characters of base64)");
    }
    return sig;
}

Result<SignedBy> check_signature(std::string_view minisig, std::span<const PublicKey> trusted,
                                 std::string_view expected_comment) {
    ensure_sodium();
    auto sig = parse_signature(minisig);
    if (!sig) return refuse(Refusal::Malformed, "it is not a minisign signature: " + sig.error().message());
    const PublicKey* key = nullptr;
    for (const PublicKey& k : trusted) {
        // The id only selects a key and proves nothing; the verification below does that. Should
        // two keys share an id, the last one is used.
        if (k.id == sig->key_id) key = &k;
    }
    if (key == nullptr) {
        return refuse(Refusal::UnknownKey, fmt::format("it was made with key {}, which this build does not trust "
                                                       "(it trusts {})",
                                                       key_id_text(sig->key_id), describe_keys(trusted)));
    }
    // The comment is signed together with the file's signature, so neither can be swapped alone.
    std::vector<unsigned char> signed_comment(sig->signature.begin(), sig->signature.end());
    // The comment goes in without its "trusted comment: " prefix, so a 43-byte comment makes a
    // message of 64 + 43 = 107 bytes.
    signed_comment.insert(signed_comment.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->comment_signature.data(), signed_comment.data(), signed_comment.size(),
                                    key->key.data()) != 0) {
        return refuse(Refusal::Forged, fmt::format("its signature and trusted comment are not the ones key {} made",
                                                   key_id_text(key->id)));
    }
    // Compared only after the comment has been verified, so WrongComment means the key really
    // signed that other text. The match is byte for byte.
    if (sig->trusted_comment != expected_comment) {
        return refuse(Refusal::WrongComment, fmt::format("it is signed as \"{}\", not \"{}\"",
                                                         printable_line(sig->trusted_comment), expected_comment));
    }
    return SignedBy{std::move(*sig), *key};
}

FileDigest::FileDigest() {
    ensure_sodium();
    // No key, and a 64-byte result: BLAKE2b mixes the length into its starting state, so finish
    // must ask for the same 64.
    crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0, 64);
}

void FileDigest::update(std::string_view bytes) {
    crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                              reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Closes the state, so a further update or finish gives no digest of the file. One object serves
// one file.
std::array<unsigned char, 64> FileDigest::finish() {
    std::array<unsigned char, 64> out{};
    crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()), out.data(), out.size());
    return out;
}

namespace {

Result<void> verify_message(const SignedBy& signer, const unsigned char* message,
                                                     std::size_t length) {
    if (crypto_sign_verify_detached(signer.signature.signature.data(), message, length, signer.key.key.data()) != 0) {
        return refuse(Refusal::FileAltered,
                      fmt::format("the file is not the one key {} signed", key_id_text(signer.key.id)));
    }
    return {};
}

}  // namespace

Result<void> verify_file_digest(const SignedBy& signer, const std::array<unsigned char, 64>& blake2b) {
    if (!signer.signature.prehashed) {
        return refuse(Refusal::FileAltered, "a legacy signature is checked against the file's bytes");
    }
    // The digest itself is the signed message, as plain Ed25519 over 64 bytes.
    return verify_message(signer, blake2b.data(), blake2b.size());
}

Result<void> verify_file_bytes(const SignedBy& signer, std::string_view bytes) {
    if (signer.signature.prehashed) {
        FileDigest digest;
        digest.update(bytes);
        return verify_file_digest(signer, digest.finish());
    }
    return verify_message(signer, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace lanewatch::update
