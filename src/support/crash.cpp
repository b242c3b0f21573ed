#include "support/crash.hpp"

#include <array>
#include <cerrno>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lanewatch {

namespace {

constexpr std::size_t kMaxActions = 8;
std::array<std::atomic<RestoreAction>, kMaxActions> g_actions{};

constexpr int kFatalSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGABRT
#ifndef _WIN32
                                 ,
                                 SIGBUS
#endif
};

const char* signal_name(int sig) noexcept {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (invalid memory access)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGABRT: return "SIGABRT (aborted)";
#ifndef _WIN32
        case SIGBUS: return "SIGBUS (bus error)";
#endif
        default: return "unknown signal";
    }
}

// Only write(2) from here on: these run inside signal handlers.
void write_stderr(const char* text, std::size_t len) noexcept {
    while (len > 0) {
#ifdef _WIN32
        const int n = _write(2, text, static_cast<unsigned>(len));
#else
        const ssize_t n = ::write(2, text, len);
#endif
        if (n <= 0) {
#ifndef _WIN32
            if (n < 0 && errno == EINTR) continue;
#endif
            return;
        }
        text += n;
        len -= static_cast<std::size_t>(n);
    }
}

void write_stderr(const char* text) noexcept { write_stderr(text, std::strlen(text)); }

void write_number(int value) noexcept {
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    unsigned v = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && p > buf + 1);
    if (value < 0) *--p = '-';
    write_stderr(p, static_cast<std::size_t>(end - p));
}

void restore_default(int sig) noexcept {
#ifdef _WIN32
    std::signal(sig, SIG_DFL);
#else
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
#endif
}

void on_fatal_signal(int sig) {
    run_restore_actions();
    write_stderr("lanewatch crashed: fatal signal ");
    write_stderr(signal_name(sig));
    write_stderr(" [");
    write_number(sig);
    write_stderr("]\n");
    // Re-raise with the default disposition so the exit status names the signal. The signal
    // is blocked while this handler runs, so it is delivered on return; a genuine fault
    // would also simply recur on return.
    restore_default(sig);
#ifndef _WIN32
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
#endif
    std::raise(sig);
}

#ifndef _WIN32
// Being asked to end (kill, a closed terminal) is no crash, but the console must still come
// back: restore, then end as the signal's default action would.
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void on_termination_signal(int sig) {
    run_restore_actions();
    restore_default(sig);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    std::raise(sig);
}
#endif

[[noreturn]] void abort_quietly() noexcept {
    // The report is already written; skip the SIGABRT handler's second one.
    restore_default(SIGABRT);
    std::abort();
}

void on_terminate() noexcept {
    run_restore_actions();
    std::string what = "terminate called without an active exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "an exception of unknown type";
        }
    }
    write_stderr("lanewatch crashed: ");
    write_stderr(what.data(), what.size());
    write_stderr("\n");
    abort_quietly();
}

#ifndef _WIN32
// Lets the SIGSEGV handler run after a stack overflow on the thread that installed the hooks.
alignas(16) char g_alt_stack[64 * 1024];
#endif

}  // namespace

Result<void> install_crash_hooks() {
    std::set_terminate(&on_terminate);
#ifdef _WIN32
    for (int sig : kFatalSignals) {
        if (std::signal(sig, &on_fatal_signal) == SIG_ERR) return fail("cannot install the crash handler");
    }
#else
    stack_t alt{};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = sizeof g_alt_stack;
    if (sigaltstack(&alt, nullptr) != 0) {
        return std::unexpected(Error("cannot install the crash handler").caused_by(std::strerror(errno)));
    }
    for (int sig : kFatalSignals) {
        struct sigaction sa {};
        sa.sa_handler = &on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_ONSTACK;
        if (sigaction(sig, &sa, nullptr) != 0) {
            return std::unexpected(Error("cannot install the crash handler")
                                       .caused_by(std::string(signal_name(sig)) + ": " + std::strerror(errno)));
        }
    }
    for (int sig : kTerminationSignals) {
        struct sigaction current {};
        // A signal the parent set to be ignored (nohup, a shell's background job) stays ignored.
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = &on_termination_signal;
        sigemptyset(&sa.sa_mask);
        if (sigaction(sig, &sa, nullptr) != 0) {
            return std::unexpected(Error("cannot install the crash handler").caused_by(std::strerror(errno)));
        }
    }
#endif
    return {};
}

int register_restore_action(RestoreAction action) noexcept {
    if (action == nullptr) return -1;
    for (std::size_t i = 0; i < kMaxActions; ++i) {
        RestoreAction expected = nullptr;
        if (g_actions[i].compare_exchange_strong(expected, action)) return static_cast<int>(i);
    }
    return -1;
}

void unregister_restore_action(int handle) noexcept {
    if (handle < 0 || static_cast<std::size_t>(handle) >= kMaxActions) return;
    g_actions[static_cast<std::size_t>(handle)].store(nullptr);
}

void run_restore_actions() noexcept {
    // Each slot is emptied as it is taken, so an action runs once even when a crash arrives
    // while the normal exit path is running them.
    for (auto& slot : g_actions) {
        if (RestoreAction action = slot.exchange(nullptr)) action();
    }
}

[[noreturn]] void fatal_error(std::string_view message) noexcept {
    run_restore_actions();
    write_stderr("lanewatch crashed: ");
    write_stderr(message.data(), message.size());
    write_stderr("\n");
    abort_quietly();
}

}  // namespace lanewatch
