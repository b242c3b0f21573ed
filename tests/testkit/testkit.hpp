#pragma once
// Shared helpers for tests that talk to real servers on the loopback interface:
// self-signed certificates made at test time, HTTP(S) servers on ephemeral ports,
// and raw TCP peers that misbehave on purpose.
//
// Typical use:
//   auto server = testkit::LoopbackServer::https();
//   server->routes().Get("/x", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content("{}", "application/json");
//   });
//   server->start();
//   ... request server->base_url() + "/x" with verify off, or with ca_file = server->cert()->cert_file
//
// Handlers that must block (a slow or hung answer) should wait with
// sleep_unless_stopping(*server, duration) instead of std::this_thread::sleep_for: stop()
// joins the server's worker threads, and this sleep ends as soon as stop() begins, so a
// test never waits out a handler's delay when it tears the server down.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testkit/scratch.hpp"

namespace lanewatch::testkit {

struct TlsCert {
    std::filesystem::path cert_file;  // PEM certificate
    std::filesystem::path key_file;   // PEM private key (unencrypted)
    std::string cert_pem;             // the certificate's PEM text
};

// Writes "cert.pem" and "key.pem" into `dir` (which must exist): an EC P-256 key and a
// self-signed X.509 v3 certificate for CN=127.0.0.1 with subjectAltName IP:127.0.0.1 and
// DNS:localhost, valid from one day ago for 30 days. Throws std::runtime_error on failure.
TlsCert make_self_signed_cert(const std::filesystem::path& dir);

// An HTTP or HTTPS server on 127.0.0.1 and an ephemeral port, listening in its own thread.
class LoopbackServer {
public:
    static std::unique_ptr<LoopbackServer> http();
    // HTTPS with a certificate made by make_self_signed_cert in a fresh temp dir.
    static std::unique_ptr<LoopbackServer> https();

    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Register handlers here before start().
    httplib::Server& routes() noexcept { return *server_; }

    // Binds 127.0.0.1 on an ephemeral port and runs the listener in a thread; returns once
    // connections are accepted. Throws std::runtime_error when binding fails.
    void start();
    // Stops listening and joins the worker threads. Idle keep-alive connections are dropped
    // within about a second. Safe to call more than once; the destructor calls it.
    void stop();

    int port() const noexcept { return port_; }
    std::string base_url() const;  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT"
    const TlsCert* cert() const noexcept { return tls_ ? &cert_ : nullptr; }

    // True once stop() has begun.
    bool stopping() const noexcept { return stopping_.load(); }
    // Sleeps for `duration` or until stop() begins; false when cut short by stop().
    bool sleep_unless_stopping(std::chrono::milliseconds duration) const;

private:
    LoopbackServer() = default;

    std::unique_ptr<ScratchDir> cert_dir_;
    TlsCert cert_;
    bool tls_ = false;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex stop_lock_;
    mutable std::condition_variable stop_wake_;
};

// Free-function form for handlers that hold a reference to the server.
inline bool sleep_unless_stopping(const LoopbackServer& server, std::chrono::milliseconds duration) {
    return server.sleep_unless_stopping(duration);
}

// A loopback port with nothing listening on it (bound to port 0, read back, closed).
int unused_port();

class AcceptLoop;

// A raw TCP peer on 127.0.0.1 that misbehaves on purpose. Silent: accepts connections and
// never sends or reads anything (a hung peer). Reset: accepts each connection, waits for the
// client's first bytes (an HTTP request, or a TLS ClientHello), reads them and closes the
// connection with a TCP reset (SO_LINGER 0). Waiting for the first bytes makes the outcome
// deterministic: the client has always finished its TCP connect when the reset comes.
class RawPeer {
public:
    enum class Mode { Silent, Reset };
    explicit RawPeer(Mode mode);
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    int port() const noexcept;
    int accepted() const noexcept { return accepted_.load(); }
    // Closes the listener and every accepted connection; idempotent.
    void stop();

private:
    void take(int conn);

    Mode mode_;
    std::atomic<int> accepted_{0};
    std::vector<int> connections_;  // touched by the accept thread only, then by stop()
    std::unique_ptr<AcceptLoop> accept_;  // last: it stops before the members it uses go
};

// The hung peer: accepts and never answers.
class SilentServer : public RawPeer {
public:
    SilentServer() : RawPeer(Mode::Silent) {}
};

// Resets every connection once the client has sent its first bytes.
class ResetServer : public RawPeer {
public:
    ResetServer() : RawPeer(Mode::Reset) {}
};

}  // namespace lanewatch::testkit
