// Release signatures made by the real minisign program (make_signatures.sh, at build time)
// checked as an update checks them, and every way of tampering with one refused for its reason.

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "update/signature.hpp"

namespace lanewatch::update {
namespace {

// Opening in binary mode keeps line ends and payload bytes exactly as they were signed. A missing
// fixture is recorded as a non-fatal failure and yields an empty string, so the caller still runs
// on.
std::string fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(LANEWATCH_SIGNATURE_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(in) << "missing fixture " << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The base64 line of a ".pub" file.
PublicKey key_of(const std::string& pub_file) {
    // The key text starts after the first line feed. With no line feed, find gives npos and adding
    // 1 wraps to 0, so the whole text goes to the parser.
    const std::string text = fixture(pub_file);
    auto key = parse_public_key(text.substr(text.find('\n') + 1));
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a result that holds a key.
    EXPECT_TRUE(key) << key.error().message();
    // On a parse error this hands back a blank key instead of reading a value that is not there.
    return key.value_or(PublicKey{});
}

// This must equal the trusted comment inside the good fixtures. The wrong-comment case below also
// spells the same text out in its expected message, so the two change together.
const std::string kComment = "lanewatch 1.4.0 payload";

// The whole check, as --update makes it: before the download, then over the file.
Result<SignedBy> verify(const std::string& minisig, const std::string& file, const std::vector<PublicKey>& trusted) {
    // No file content is passed here, so a malformed signature, an unknown key, a forgery or a
    // wrong comment is reported before the payload is looked at. Only FileAltered is left for the
    // second step.
    auto signer = check_signature(minisig, trusted, kComment);
    if (!signer) return signer;
    auto ok = verify_file_bytes(*signer, file);
    // The two steps return different result types, so the error is wrapped again for this one.
    // Success returns the signer, whose parsed signature the tests inspect.
    if (!ok) return std::unexpected(ok.error());
    return signer;
}

// Line `line` (0-based) of a signature file with its character `at` changed to another
// base64 character (or, in a comment, another letter).
std::string flip(std::string text, int line, std::size_t at) {
    // Each pass moves just beyond one line feed, so after `line` passes start is the first
    // character of the wanted line. The text must have that many lines.
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) start = text.find('\n', start) + 1;
    char& c = text[start + at];
    // An 'A' becomes 'B' and everything else becomes 'A', so the character is sure to change. Both
    // letters are valid base64, which lets the altered line decode and fail in verification rather
    // than in parsing.
    c = c == 'A' ? 'B' : 'A';
    return text;
}

std::string replace_line(std::string text, int line, const std::string& with) {
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) start = text.find('\n', start) + 1;
    // The line feed itself stays, so the number of lines is unchanged. On a last line without one,
    // the count runs past the end and replace stops at the end of the text.
    return text.replace(start, text.find('\n', start) - start, with);
}

// A signature file with the key id in its signature line replaced: another key's signature
// passed off as the trusted key's.
std::string relabel(const std::string& minisig, const KeyId& id) {
    const std::size_t start = minisig.find('\n') + 1;
    const std::size_t end = minisig.find('\n', start);
    unsigned char raw[74];
    std::size_t length = 0;
    // With no characters to ignore and no end pointer, libsodium returns an error if part of the
    // line is left undecoded, so a result of 0 means the whole line was read.
    EXPECT_EQ(sodium_base642bin(raw, sizeof raw, minisig.data() + start, end - start, nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    // The two algorithm bytes before the id and the signature bytes after it stay as they were, so
    // only the claim of who signed changes.
    std::copy(id.begin(), id.end(), raw + 2);
    // The length macro counts the closing NUL, so text can be passed on as a C string. For 74
    // bytes that is 100 characters plus one.
    char text[sodium_base64_ENCODED_LEN(74, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_ORIGINAL);
    return replace_line(minisig, 1, text);
}

// GoogleTest builds a new object for each test, so the files are read afresh and a change made by
// one test can't reach another.
class MinisignSignature : public ::testing::Test {
protected:
    std::string payload = fixture("payload");
    std::string prehashed = fixture("prehashed.minisig");
    std::string legacy = fixture("legacy.minisig");
    PublicKey key = key_of("release-test.pub");
    PublicKey other = key_of("other-test.pub");
    // Members are initialised in the order they are declared, so key has to stay above this line.
    // The other key is left out on purpose: its signatures must count as unknown.
    std::vector<PublicKey> trusted{key};
};

TEST_F(MinisignSignature, TheToolsSignaturesVerifyWithTheKeyIdItShows) {
    for (const std::string* sig : {&prehashed, &legacy}) {
        auto signer = verify(*sig, payload, trusted);
        ASSERT_TRUE(signer) << signer.error().message();
        // The loop goes over pointers so that the address tells which fixture is being checked:
        // prehashed must be true for the first and false for the legacy one.
        EXPECT_EQ(signer->signature.prehashed, sig == &prehashed);
        EXPECT_EQ(signer->signature.trusted_comment, kComment);
    }
    // minisign names the key in the public key's comment the same way.
    const std::string pub = fixture("release-test.pub");
    EXPECT_EQ(pub.substr(0, pub.find('\n')), "untrusted comment: minisign public key " + key_id_text(key.id));
    // A build trusting two keys (a rotation) takes either.
    EXPECT_TRUE(verify(fixture("other-key.minisig"), payload, {key, other}));
    // The ids are listed in the order the keys were given.
    EXPECT_EQ(describe_keys(std::vector<PublicKey>{key, other}),
              "one of the keys " + key_id_text(key.id) + ", " + key_id_text(other.id));
}

TEST_F(MinisignSignature, EveryTamperingIsRefusedForItsReason) {
    std::string flipped_file = payload;
    flipped_file[100] = static_cast<char>(flipped_file[100] ^ 0x01);
    const std::string other_sig = fixture("other-key.minisig");
    // The trusted id gets this signature past the key lookup, so the cryptographic check alone has
    // to refuse it. Hence the case expects Forged, where the unchanged signature gets UnknownKey.
    const std::string relabelled = relabel(other_sig, key.id);
    struct Case {
        const char* what;
        std::string minisig;
        std::string file;
        Refusal reason;
        // A fragment that the error message must contain, so the wording around it may change
        // freely.
        const char* says;
    };
    const Case cases[] = {
        {"a flipped byte in the file", prehashed, flipped_file, Refusal::FileAltered, "is not the one key"},
        {"a flipped byte in a legacy signature's file", legacy, flipped_file, Refusal::FileAltered, "is not the one key"},
        {"a flipped byte in the signature", flip(prehashed, 1, 40), payload, Refusal::Forged, "are not the ones key"},
        {"a flipped byte in the trusted comment", flip(prehashed, 2, 20), payload, Refusal::Forged, "are not the ones"},
        {"a flipped byte in the comment signature", flip(prehashed, 3, 10), payload, Refusal::Forged, "are not the ones"},
        {"another key's signature", other_sig, payload, Refusal::UnknownKey, "which this build does not trust"},
        {"another key's signature under this key's id", relabelled, payload, Refusal::Forged, "are not the ones"},
        {"the comment of another version", fixture("other-version.minisig"), payload, Refusal::WrongComment,
         "signed as \"lanewatch 1.3.9 payload\", not \"lanewatch 1.4.0 payload\""},
        {"the comment of another file", fixture("other-file.minisig"), payload, Refusal::WrongComment,
         "lanewatch-1.4.0-windows-x86_64.zip"},
        {"an empty file", "", payload, Refusal::Malformed, "it has 0 lines, not 4"},
        {"the signature's own file", payload, payload, Refusal::Malformed, "not a minisign signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto got = verify(c.minisig, c.file, trusted);
        // This must stop the test when a case is accepted, because the next lines call error(),
        // which is valid only on a failed result.
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().kind<Refusal>(), c.reason);
        EXPECT_NE(got.error().message().find(c.says), std::string::npos) << got.error().message();
    }
}

TEST_F(MinisignSignature, TheFormatIsReadStrictly) {
    // Returns line n, counted from 0, without its line feed. The cases can then rebuild the file
    // with other line ends or fewer lines.
    const auto line = [&](int n) {
        std::size_t start = 0;
        for (int i = 0; i < n; ++i) start = prehashed.find('\n', start) + 1;
        return prehashed.substr(start, prehashed.find('\n', start) - start);
    };
    const std::string sig_line = line(1);
    std::string crlf;
    for (int i = 0; i < 4; ++i) crlf += line(i) + "\r\n";
    std::string no_last_newline = prehashed.substr(0, prehashed.size() - 1);
    EXPECT_TRUE(parse_signature(crlf)) << "CRLF line ends";
    EXPECT_TRUE(parse_signature(no_last_newline)) << "no line feed after the last line";

    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // Each case spoils one thing in an otherwise good file. Cutting the signature to 96 characters
    // leaves valid base64 for 72 bytes instead of 74, so the length has to be checked. The comment
    // signature cut to 84 characters gives 63 bytes, one short of an Ed25519 signature. "Trusted
    // comment: " differs from the real prefix only in its capital, so the match is case-sensitive.
    const Case cases[] = {
        {"three lines", line(0) + "\n" + line(1) + "\n" + line(2) + "\n", "3 lines, not 4"},
        {"a fifth line", prehashed + "extra\n", "more after its 4 lines"},
        {"no untrusted comment", replace_line(prehashed, 0, "comment: x"), "line 1"},
        {"no trusted comment", replace_line(prehashed, 2, "Trusted comment: " + kComment), "line 3"},
        {"an unknown algorithm", replace_line(prehashed, 1, "RX" + sig_line.substr(2)), "neither ED nor Ed"},
        {"a signature too short", replace_line(prehashed, 1, sig_line.substr(0, 96)), "line 2"},
        {"a signature too long", replace_line(prehashed, 1, sig_line + "AAAA"), "line 2"},
        {"not base64", replace_line(prehashed, 1, "*" + sig_line.substr(1)), "line 2"},
        {"padding inside", replace_line(prehashed, 1, sig_line.substr(0, 50) + "=" + sig_line.substr(51)), "line 2"},
        {"a comment signature cut", replace_line(prehashed, 3, line(3).substr(0, 84)), "line 4"},
        {"a control character in the comment", replace_line(prehashed, 2, "trusted comment: a\x1b[8mb"),
         "control characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Parsing needs neither keys nor payload, so a refusal here can come only from the format.
        auto got = parse_signature(c.text);
        ASSERT_FALSE(got);
        EXPECT_NE(got.error().message().find(c.says), std::string::npos) << got.error().message();
    }
}

TEST(MinisignPublicKey, OnlyTheBase64LineOfAnEd25519Key) {
    const std::string good = "RWSTVW+ONbZH+kxRrSjgqTitvNuJUTMUqB+qnV+4vKevDS2JE3nVy6Ou";
    // Blanks before the key and a line feed after it are accepted.
    auto key = parse_public_key("  " + good + "\n");
    ASSERT_TRUE(key);
    EXPECT_EQ(key_id_text(key->id), "FA47B6358E6F5593");
    // The good key has 56 characters, which is 42 bytes. The first two variants decode to 39 and
    // 45 bytes, the third alters the algorithm, the fourth ends in a character outside the base64
    // alphabet, and the last is the comment line of a key file.
    for (const std::string& bad : {good.substr(0, 52), good + "AAAA", "RX" + good.substr(2), good.substr(0, 55) + "!",
                                  std::string("untrusted comment: minisign public key FA47B6358E6F5593")}) {
        EXPECT_FALSE(parse_public_key(bad)) << bad;
    }
}

TEST(MinisignPublicKey, TheBuildEmbedsTheConfiguredKeys) {
    // Only the number of keys is compared, not their content. The braces make a negative
    // configured count a compile error.
    EXPECT_EQ(embedded_release_keys().size(), std::size_t{LANEWATCH_CONFIGURED_KEYS});
}

}  // namespace
}  // namespace lanewatch::update
