/*
 * Provides the network side of the tests: throwaway certificates, HTTP and HTTPS servers on
 * loopback, and raw peers that misbehave on purpose. LoopbackServer runs an httplib server on its
 * own thread, while RawPeer gets bare descriptors from AcceptLoop. Both follow the same shutdown
 * pattern: wake whatever is waiting, join the thread, and only then release what it used. Setup
 * failures are reported as exceptions.
 */
#include "testkit/testkit.hpp"
#include "testkit/accept_loop.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace lanewatch::testkit {

namespace {

[[noreturn]] void throw_openssl(const char* what) {
    char detail[256] = "";
    ERR_error_string_n(ERR_get_error(), detail, sizeof detail);
    throw std::runtime_error(std::string("certificate generation failed: ") + what + ": " + detail);
}

// Freeing through a template argument keeps the deleter stateless, so no function pointer is
// stored in each unique_ptr. Free must return void, which BIO_free_all does and BIO_free does not.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const noexcept { Free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

// The certificate is passed as both issuer and subject because it is self-signed. The value "hash"
// is computed from the public key, so the key must be set before that extension is added.
// X509_add_ext stores a copy, hence ext is freed whether or not it succeeds.
void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) throw_openssl("extension");
    const int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    if (ok != 1) throw_openssl("add extension");
}

// The data pointer refers to memory the BIO owns, so the text is copied out by length before the
// BIO goes.
std::string bio_text(BIO* bio) {
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(len));
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Port 0 lets the kernel pick a free port, which local_port() then reads back. The caller owns the
// returned descriptor.
int loopback_socket_bound_to(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved first because close() may overwrite it.
        const int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "bind");
    }
    return fd;
}

int local_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        throw std::system_error(errno, std::generic_category(), "getsockname");
    }
    return ntohs(addr.sin_port);
}

}  // namespace

// Writes cert.pem and key.pem into dir, which must already exist; files of those names are
// overwritten.
TlsCert make_self_signed_cert(const std::filesystem::path& dir) {
    PkeyPtr key(EVP_EC_gen("P-256"));
    if (!key) throw_openssl("key");

    X509Ptr cert(X509_new());
    if (!cert) throw_openssl("X509_new");
    X509_set_version(cert.get(), 2);  // v3

    unsigned char serial_bytes[16];
    if (RAND_bytes(serial_bytes, sizeof serial_bytes) != 1) throw_openssl("serial");
    serial_bytes[0] &= 0x7f;  // positive
    BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
    if (serial == nullptr || BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())) == nullptr) {
        // The number is a raw pointer, so it is freed before the throw; BN_free accepts null,
        // which covers a failed BN_bin2bn.
        BN_free(serial);
        throw_openssl("serial");
    }
    BN_free(serial);

    // Valid from 86,400 seconds ago to 2,592,000 seconds ahead, so a clock that is slightly behind
    // does not make the certificate look not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 60 * 60);
    if (X509_set_pubkey(cert.get(), key.get()) != 1) throw_openssl("public key");

    // The returned name belongs to the certificate, so the entry added to it changes the subject
    // in place. The issuer gets a copy, so it must be set after the entry is added.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), name);

    // CA:TRUE lets the certificate be its own trust anchor when a test passes it as ca_file.
    add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    add_extension(cert.get(), NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), NID_subject_key_identifier, "hash");
    // Clients that check the host of a URL with an IP address look for an IP entry here; a DNS
    // entry alone would not match 127.0.0.1.
    add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");

    // Signing comes last because the signature covers all the fields and extensions set above.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw_openssl("sign");

    BioPtr cert_bio(BIO_new(BIO_s_mem()));
    BioPtr key_bio(BIO_new(BIO_s_mem()));
    if (!cert_bio || !key_bio) throw_openssl("BIO_new");
    if (PEM_write_bio_X509(cert_bio.get(), cert.get()) != 1) throw_openssl("write certificate");
    // The null cipher writes the key unencrypted, so the server can load it without a passphrase.
    if (PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw_openssl("write key");
    }

    TlsCert out;
    out.cert_file = dir / "cert.pem";
    out.key_file = dir / "key.pem";
    out.cert_pem = bio_text(cert_bio.get());
    write_file(out.cert_file, out.cert_pem);
    write_file(out.key_file, bio_text(key_bio.get()));
    std::filesystem::permissions(out.key_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return out;
}

std::unique_ptr<LoopbackServer> LoopbackServer::http() {
    std::unique_ptr<LoopbackServer> s(new LoopbackServer());
    s->server_ = std::make_unique<httplib::Server>();
    return s;
}

std::unique_ptr<LoopbackServer> LoopbackServer::https() {
    std::unique_ptr<LoopbackServer> s(new LoopbackServer());
    s->tls_ = true;
    s->cert_dir_ = std::make_unique<ScratchDir>();
    s->cert_ = make_self_signed_cert(s->cert_dir_->path());
    auto ssl = std::make_unique<httplib::SSLServer>(s->cert_.cert_file.c_str(), s->cert_.key_file.c_str());
    if (!ssl->is_valid()) throw std::runtime_error("SSL server could not load the test certificate");
    s->server_ = std::move(ssl);
    return s;
}

LoopbackServer::~LoopbackServer() { stop(); }

// The port is bound before the thread starts, so port_ is known once this returns. A call while
// the listener thread is still joinable does nothing.
void LoopbackServer::start() {
    if (listener_.joinable()) return;
    // Short keep-alive and read time-outs bound how long stop() waits for a worker that sits
    // on an idle connection; tests never pause that long between requests of one exchange.
    server_->set_keep_alive_timeout(1);
    server_->set_read_timeout(2, 0);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("loopback server could not bind");
    // Shared with the thread by value, so the flag does not depend on this function's frame.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    listener_ = std::thread([this, finished] {
        server_->listen_after_bind();
        *finished = true;
    });
    // The socket already queues connections after bind; wait until the accept loop runs so
    // that stop() (which does nothing before then) is effective.
    while (!server_->is_running()) {
        if (*finished) {
            // Joined before the throw, since destroying a joinable std::thread ends the process.
            listener_.join();
            throw std::runtime_error("loopback server stopped listening at once");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LoopbackServer::stop() {
    {
        // Setting the flag under the lock keeps a sleeper from missing the wake-up between testing
        // the flag and starting to wait. Sleepers are woken before the join so that a handler in
        // sleep_unless_stopping() does not hold it up for its full duration.
        std::lock_guard guard(stop_lock_);
        stopping_ = true;
    }
    stop_wake_.notify_all();
    if (listener_.joinable()) {
        server_->stop();
        listener_.join();
    }
}

std::string LoopbackServer::base_url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Returns true if the whole duration passed and false if stop() cut it short. The flag is tested
// before waiting, so a call made after stop() returns false at once.
bool LoopbackServer::sleep_unless_stopping(std::chrono::milliseconds duration) const {
    std::unique_lock guard(stop_lock_);
    return !stop_wake_.wait_for(guard, duration, [this] { return stopping_.load(); });
}

// The socket is bound but never listens, and it is closed before returning, so the number is not
// reserved for the caller.
int unused_port() {
    const int fd = loopback_socket_bound_to(0);
    int port = 0;
    try {
        port = local_port(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return port;
}

// The thread starts last because run() reads the listener and the pipe. A throwing constructor
// does not get its destructor run, so the failure branches close the listener themselves.
AcceptLoop::AcceptLoop(std::function<void(int fd)> handle) : handle_(std::move(handle)) {
    listen_fd_ = loopback_socket_bound_to(0);
    if (::listen(listen_fd_, 16) != 0) {
        const int err = errno;
        ::close(listen_fd_);
        throw std::system_error(err, std::generic_category(), "listen");
    }
    try {
        port_ = local_port(listen_fd_);
    } catch (...) {
        ::close(listen_fd_);
        throw;
    }
    if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) {
        const int err = errno;
        ::close(listen_fd_);
        throw std::system_error(err, std::generic_category(), "pipe");
    }
    thread_ = std::thread([this] { run(); });
}

AcceptLoop::~AcceptLoop() { stop(); }

void AcceptLoop::run() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the listener, so a connection that is still queued when stop() begins is
        // not accepted.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // The handler runs on this thread: the next connection waits for it to return, and so does
        // the join in stop(). A failed accept just leads back to poll().
        if (conn >= 0) handle_(conn);
    }
}

// The byte is not read by run(), so the pipe stays readable for a handler polling stop_fd() as
// well. Descriptors are closed only after the join, when the thread can no longer poll them, and
// set to -1 so that a second call skips them.
void AcceptLoop::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        (void)!::write(wake_pipe_[1], &byte, 1);
        thread_.join();
    }
    for (int* fd : {&listen_fd_, &wake_pipe_[0], &wake_pipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

RawPeer::RawPeer(Mode mode)
    : mode_(mode), accept_(std::make_unique<AcceptLoop>([this](int conn) { take(conn); })) {}

RawPeer::~RawPeer() { stop(); }

int RawPeer::port() const noexcept { return accept_->port(); }

// Reset mode waits up to 2000 ms for the client to send something, reads it, and closes with a
// zero linger time, which sends RST. Otherwise the connection is kept open and unanswered until
// stop().
void RawPeer::take(int conn) {
    ++accepted_;
    if (mode_ == Mode::Reset) {
        pollfd in{conn, POLLIN, 0};
        if (::poll(&in, 1, 2000) > 0) {
            char buf[4096];
            (void)!::read(conn, buf, sizeof buf);
        }
        linger lg{1, 0};
        ::setsockopt(conn, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        ::close(conn);
    } else {
        connections_.push_back(conn);
    }
}

// Once the accept thread is joined, nothing appends to connections_, so it needs no lock here.
// Clearing the list keeps a second call, such as the destructor's, from closing the descriptors
// twice.
void RawPeer::stop() {
    accept_->stop();
    for (int fd : connections_) ::close(fd);
    connections_.clear();
}

}  // namespace lanewatch::testkit
