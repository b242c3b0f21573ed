#pragma once
// How a demo peer listens and ends: SIGINT and SIGTERM become one shutdown request, and the
// server's accept loop, on a thread of its own, is stopped only once it has begun, so a signal
// that comes early is never lost.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace lanewatch::demo_peer {

// Lets the main loop and slow handlers end early once the program is asked to stop.
class Shutdown {
public:
    void request();
    bool requested() const;
    void wait();
    // False once shutdown was requested.
    bool wait_for(std::chrono::milliseconds duration);

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
};

// Takes SIGINT and SIGTERM away from this thread and every thread started after it (so none dies
// of them halfway through an answer) and turns the first one into a shutdown request.
// Make it before any other thread.
class StopOnSignal {
public:
    explicit StopOnSignal(Shutdown& shutdown);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    std::atomic<bool> signalled_{false};
    std::thread watcher_;
};

// Binds the server to 127.0.0.1:port for this program alone: a second copy on the same port
// fails instead of sharing it. The error is "cannot listen on 127.0.0.1:{port}".
std::expected<void, std::string> bind_loopback(httplib::Server& server, int port);

// Runs a bound server's accept loop on its own thread until stop() or destruction.
class ServerThread {
public:
    explicit ServerThread(httplib::Server& server);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;
    // Returns once the accept loop has ended and the requests in hand are answered.
    void stop();

private:
    httplib::Server& server_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace lanewatch::demo_peer
