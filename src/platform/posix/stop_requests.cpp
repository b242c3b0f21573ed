// POSIX: SIGHUP and SIGTERM set the request. A closed terminal sends SIGHUP more than once
// (the kernel, then the shell passing it on to its jobs), so SIGHUP stays caught; after a
// SIGTERM the disposition of before comes back, so a second one ends the process.

#include "platform/stop_requests.hpp"

#include <signal.h>

#include <atomic>
#include <cerrno>

namespace lanewatch::platform {

namespace {

struct Caught {
    int signal;
    StopReason reason;
    bool once;  // the next one gets the disposition of before
};
constexpr Caught kCaught[] = {{SIGHUP, StopReason::Hangup, false}, {SIGTERM, StopReason::Terminate, true}};

std::atomic<StopReason> g_reason{StopReason::None};
struct sigaction g_previous[std::size(kCaught)] {};
bool g_installed[std::size(kCaught)] = {};

void on_stop_signal(int sig) {
    const int saved_errno = errno;
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        if (kCaught[i].signal != sig) continue;
        StopReason none = StopReason::None;
        g_reason.compare_exchange_strong(none, kCaught[i].reason);
        if (kCaught[i].once) ::sigaction(sig, &g_previous[i], nullptr);
    }
    errno = saved_errno;
}

}  // namespace

StopRequests::StopRequests() {
    g_reason.store(StopReason::None);
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        struct sigaction current {};
        if (::sigaction(kCaught[i].signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = &on_stop_signal;
        sigemptyset(&sa.sa_mask);
        g_installed[i] = ::sigaction(kCaught[i].signal, &sa, &g_previous[i]) == 0;
    }
}

StopRequests::~StopRequests() {
    done();
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
        if (g_installed[i]) ::sigaction(kCaught[i].signal, &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

StopReason StopRequests::requested() { return g_reason.load(); }

void StopRequests::done() {}  // nothing waits: the process ends when the program does

}  // namespace lanewatch::platform
