#pragma once
// An HTTP/1.1 server on 127.0.0.1 that keeps connections alive the way real servers do and
// closes a connection that has been idle for `idle_limit`, in milliseconds, so a test can
// race a client's poll interval against a server's idle limit. It can also play the loser
// of that race deterministically: a request that arrives on a reused connection is read and
// the connection closed (FIN) or reset (RST) without an answer, as when the server gave the
// connection up just as the request went out. Plain HTTP or TLS (a certificate made at test
// time). Connections are served one after the other, which suits one client.
// Every answer is 200 with the body "ok".

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace lanewatch::testkit {

class AcceptLoop;

class KeepAliveServer {
public:
    enum class OnReuse { Answer, Close, Reset };
    struct Options {
        bool tls = false;
        std::chrono::milliseconds idle_limit{1000};
        OnReuse on_reuse = OnReuse::Answer;
    };

    explicit KeepAliveServer(Options options);
    ~KeepAliveServer();
    KeepAliveServer(const KeepAliveServer&) = delete;
    KeepAliveServer& operator=(const KeepAliveServer&) = delete;

    int port() const noexcept;
    std::string base_url() const;  // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT"
    int connections() const noexcept { return connections_.load(); }
    int answered() const noexcept { return answered_.load(); }

private:
    struct Tls;
    void serve(int fd);

    Options options_;
    std::unique_ptr<Tls> tls_;
    std::atomic<int> connections_{0};
    std::atomic<int> answered_{0};
    std::unique_ptr<AcceptLoop> accept_;  // last: it stops before the members it uses go
};

}  // namespace lanewatch::testkit
