// A release's signature file and a public key line: any bytes are read or refused, and what is
// accepted keeps the rules an update relies on.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "update/signature.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lanewatch::update;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto sig = parse_signature(bytes)) {
        for (const char c : sig->trusted_comment) {
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        }
    }
    // The tests' release key: what passes is that key's signature for exactly that comment.
    static const auto key = parse_public_key("RWSTVW+ONbZH+kxRrSjgqTitvNuJUTMUqB+qnV+4vKevDS2JE3nVy6Ou");
    FUZZ_CHECK(key.has_value());
    const PublicKey trusted[] = {*key};
    if (const auto signer = check_signature(bytes, trusted, "lanewatch 1.4.0 payload")) {
        FUZZ_CHECK(signer->signature.key_id == key->id);
        FUZZ_CHECK(signer->signature.trusted_comment == "lanewatch 1.4.0 payload");
        // The file it was made for ("seq 1 5000") is not these bytes.
        FUZZ_CHECK(!verify_file_bytes(*signer, bytes));
    }

    if (const auto parsed = parse_public_key(bytes)) FUZZ_CHECK(key_id_text(parsed->id).size() == 16);
    return 0;
}
