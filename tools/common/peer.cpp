#include "peer.hpp"

#include <httplib.h>
#include <pthread.h>

#include <csignal>

#include <fmt/format.h>

#include "cli.hpp"

namespace lanewatch::demo_peer {

void add_port_option(CLI::App& app, int& port) {
    app.add_option("--port", port, "Port on 127.0.0.1")->check(CLI::Range(1, 65535))->capture_default_str();
}

void Shutdown::request() {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    wake_.notify_all();
}

bool Shutdown::requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

void Shutdown::wait() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return requested_; });
}

bool Shutdown::wait_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, duration, [&] { return requested_; });
}

namespace {

sigset_t stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

StopOnSignal::StopOnSignal(Shutdown& shutdown) {
    const sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    watcher_ = std::thread([this, &shutdown, signals] {
        int received = 0;
        sigwait(&signals, &received);
        signalled_ = true;
        shutdown.request();
    });
}

StopOnSignal::~StopOnSignal() {
    // Ending on our own: wake the watcher with a signal meant for it alone.
    if (!signalled_) pthread_kill(watcher_.native_handle(), SIGTERM);
    watcher_.join();
}

std::expected<void, std::string> bind_loopback(httplib::Server& server, int port) {
    // Address reuse only (the library's default also shares the port).
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (!server.bind_to_port("127.0.0.1", port)) {
        return std::unexpected(fmt::format("cannot listen on 127.0.0.1:{}", port));
    }
    return {};
}

ServerThread::ServerThread(httplib::Server& server) : server_(server) {
    thread_ = std::thread([this] {
        server_.listen_after_bind();
        done_ = true;
    });
}

ServerThread::~ServerThread() { stop(); }

void ServerThread::stop() {
    if (!thread_.joinable()) return;
    // The library ignores stop() until its accept loop runs; a stop asked for before then would
    // be lost and the join below would wait for ever.
    while (!server_.is_running() && !done_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_.stop();
    thread_.join();
}

}  // namespace lanewatch::demo_peer
