#pragma once
// The listening half of the raw test peers (RawPeer, KeepAliveServer): a socket on 127.0.0.1
// and an ephemeral port, and a thread that accepts connection after connection and hands
// each to the peer's handler, until stop(). POSIX sockets; the testkit is not built for Windows.

#include <functional>
#include <thread>

namespace lanewatch::testkit {

class AcceptLoop {
public:
    // Starts accepting at once: declare the loop after everything `handle` uses, so it is
    // stopped before that goes. `handle` owns the accepted descriptor.
    explicit AcceptLoop(std::function<void(int fd)> handle);
    ~AcceptLoop();
    AcceptLoop(const AcceptLoop&) = delete;
    AcceptLoop& operator=(const AcceptLoop&) = delete;

    int port() const noexcept { return port_; }
    // Readable once stop() has begun, so a handler's own waits can end with the loop's.
    int stop_fd() const noexcept { return wake_pipe_[0]; }
    // Ends the loop, joins its thread and closes the listener; idempotent.
    void stop();

private:
    void run();

    std::function<void(int)> handle_;
    int listen_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
};

}  // namespace lanewatch::testkit
