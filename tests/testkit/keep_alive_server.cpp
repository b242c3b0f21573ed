/*
 * Serves small fixed HTTP answers over kept-alive connections, plain or TLS. The accept loop's
 * thread counts a connection and runs serve() on it to the end, so a second client waits until the
 * first connection is closed. Connection hides the difference between a socket and a TLS session
 * and owns the descriptor, so returning from serve() closes it. The two counters are atomic
 * because the test reads them from its own thread.
 */
#include "testkit/keep_alive_server.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>

#include "testkit/accept_loop.hpp"
#include "testkit/testkit.hpp"

namespace lanewatch::testkit {

// The certificate files live in dir, which is declared before ctx and cleans up after itself even
// when the constructor throws. ctx is a raw pointer and the destructor does not run in that case,
// so the constructor frees it by hand.
struct KeepAliveServer::Tls {
    ScratchDir dir;
    SSL_CTX* ctx = nullptr;
    Tls() {
        const TlsCert cert = make_self_signed_cert(dir.path());
        ctx = SSL_CTX_new(TLS_server_method());
        if (ctx == nullptr || SSL_CTX_use_certificate_file(ctx, cert.cert_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, cert.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
            if (ctx != nullptr) SSL_CTX_free(ctx);
            throw std::runtime_error("keep-alive server: cannot set up TLS");
        }
    }
    ~Tls() { SSL_CTX_free(ctx); }
    Tls(const Tls&) = delete;
    Tls& operator=(const Tls&) = delete;
};

namespace {

// One accepted connection, plain or TLS.
class Connection {
public:
    // A failed handshake is recorded in ok_ instead of thrown: the destructor then still releases
    // the session and descriptor, and no exception escapes the accept thread, which would end the
    // process.
    Connection(int fd, SSL_CTX* ctx) : fd_(fd) {
        // Bounds a client that stops halfway through a handshake or a request.
        timeval tv{2, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (ctx != nullptr) {
            ssl_ = SSL_new(ctx);
            if (ssl_ == nullptr || SSL_set_fd(ssl_, fd_) != 1 || SSL_accept(ssl_) != 1) ok_ = false;
        }
    }
    ~Connection() {
        if (ssl_ != nullptr) SSL_free(ssl_);
        ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return ok_; }
    // Decrypted bytes can wait inside OpenSSL where poll() on the socket can't see them. If one
    // record carries 6000 bytes and read() takes 4096, the other 1904 are only visible here.
    bool buffered() const { return ssl_ != nullptr && SSL_pending(ssl_) > 0; }
    int fd() const { return fd_; }

    long read(char* buf, int size) {
        if (ssl_ != nullptr) return SSL_read(ssl_, buf, size);
        return ::read(fd_, buf, static_cast<std::size_t>(size));
    }
    bool write_all(std::string_view data) {
        while (!data.empty()) {
            const long n = ssl_ != nullptr ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                                           : ::write(fd_, data.data(), data.size());
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // An orderly close, with TLS's close_notify first, as servers do on an idle connection.
    void close_gracefully() {
        if (ssl_ != nullptr && ok_) SSL_shutdown(ssl_);
    }
    // Lingering with a zero time-out makes the close send RST instead of FIN. Nothing is sent yet;
    // it happens when the destructor closes the descriptor.
    void reset() {
        linger lg{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
};

}  // namespace

KeepAliveServer::KeepAliveServer(Options options)
    : options_(options),
      tls_(options_.tls ? std::make_unique<Tls>() : nullptr),
      accept_(std::make_unique<AcceptLoop>([this](int fd) {
          ++connections_;
          serve(fd);
      })) {}

// Defined here because destroying the unique_ptr members needs the complete Tls and AcceptLoop
// types, which the header only declares.
KeepAliveServer::~KeepAliveServer() = default;

int KeepAliveServer::port() const noexcept { return accept_->port(); }

std::string KeepAliveServer::base_url() const {
    return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

void KeepAliveServer::serve(int fd) {
    Connection conn(fd, tls_ ? tls_->ctx : nullptr);
    if (!conn.ok()) return;
    static constexpr std::string_view answer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
    std::string pending;
    for (int requests = 0;; ++requests) {
        // Wait for the next request at most the idle limit (the stop pipe ends the wait too).
        while (pending.find("\r\n\r\n") == std::string::npos) {
            if (!conn.buffered()) {
                pollfd fds[2] = {{conn.fd(), POLLIN, 0}, {accept_->stop_fd(), POLLIN, 0}};
                // The idle limit applies only while nothing of the next request has arrived; once
                // part of it is pending, each wait for more lasts up to 2000 ms.
                const int ready = ::poll(fds, 2, pending.empty() ? static_cast<int>(options_.idle_limit.count()) : 2000);
                if (ready < 0 && errno == EINTR) continue;
                if (ready <= 0 || fds[1].revents != 0) {
                    conn.close_gracefully();
                    return;
                }
            }
            char buf[4096];
            const long n = conn.read(buf, sizeof buf);
            if (n <= 0) return;
            pending.append(buf, static_cast<std::size_t>(n));
        }
        // Drops the request through its blank line (4 bytes) and keeps what follows, so a second
        // request that came in the same read is served without another wait. Bodies are not
        // parsed, so requests must come without one.
        pending.erase(0, pending.find("\r\n\r\n") + 4);
        // The first request on a connection is answered in each mode. With Reset, request one
        // raises answered_ to 1, and request two is read and dropped with the count still 1.
        if (requests > 0 && options_.on_reuse != OnReuse::Answer) {
            if (options_.on_reuse == OnReuse::Reset) {
                conn.reset();
            } else {
                conn.close_gracefully();
            }
            return;
        }
        // Counted before the write: the client may read the answer, and the test look at the
        // count, before this thread is scheduled again.
        ++answered_;
        if (!conn.write_all(answer)) return;
    }
}

}  // namespace lanewatch::testkit
