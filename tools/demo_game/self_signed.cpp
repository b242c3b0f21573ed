/*
 * Creates a P-256 key and a certificate signed with that same key, and writes both as PEM files
 * into a new temporary folder. Once the folder exists, each failure path fills the error text and
 * removes the folder before returning nothing. On success the caller owns the files and must call
 * remove_cert_files after the server has stopped using them.
 */
#include "self_signed.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace lanewatch::demo {
namespace {

// One deleter for all the C handles here; overload resolution picks the matching release function
// from the pointer type.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string openssl_error(const char* what) {
    char buffer[256] = {};
    ERR_error_string_n(ERR_get_error(), buffer, sizeof buffer);
    return std::string(what) + ": " + buffer;
}

bool add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is passed as both issuer and subject, as fits a self-signed one.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // X509_add_ext stores its own copy, so the extension is still freed here.
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

}  // namespace

std::optional<CertFiles> make_cert_files(std::string& error) {
    std::error_code ec;
    auto pattern = (std::filesystem::temp_directory_path(ec) / "lanewatch-demo-game-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern then holds the real folder name.
    // The folder is open to its owner only, which shields the unencrypted key.
    if (ec || mkdtemp(pattern.data()) == nullptr) {
        error = "cannot create a temporary folder for the certificate";
        return std::nullopt;
    }
    CertFiles files{pattern, std::filesystem::path(pattern) / "cert.pem", std::filesystem::path(pattern) / "key.pem"};

    std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, Free> cert(X509_new());
    if (!key || !cert) {
        error = openssl_error("key generation failed");
        remove_cert_files(files);
        return std::nullopt;
    }
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::rand() & 0x7fffffff) + 1);
    // Starting a day early tolerates a client whose clock is somewhat behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600L);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24L * 3600L);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Clients match the address against the subject alternative name, so it lists both the IP and
    // localhost. Signing comes last because the signature covers everything set before it.
    const bool ok = add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
                    add_extension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
                    X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
    if (!ok) {
        error = openssl_error("certificate signing failed");
        remove_cert_files(files);
        return std::nullopt;
    }

    std::unique_ptr<std::FILE, Free> key_out(std::fopen(files.key_file.c_str(), "wb"));
    std::unique_ptr<std::FILE, Free> cert_out(std::fopen(files.cert_file.c_str(), "wb"));
    if (!key_out || !cert_out ||
        PEM_write_PrivateKey(key_out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_X509(cert_out.get(), cert.get()) != 1) {
        error = "cannot write the certificate files";
        remove_cert_files(files);
        return std::nullopt;
    }
    return files;
}

void remove_cert_files(const CertFiles& files) {
    // With an error code the removal does not throw on a file system error, so cleanup cannot hide
    // the first failure.
    std::error_code ec;
    std::filesystem::remove_all(files.dir, ec);
}

}  // namespace lanewatch::demo
