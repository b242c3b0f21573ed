// POSIX crash hooks: fatal and termination signals, on an alternate stack.

#include "platform/crash_hooks.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/errno_text.hpp"
#include "support/crash.hpp"

namespace lanewatch::platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Being asked to end (kill, a closed terminal) is no crash, but the console must still come
// back: restore, then end as the signal's default action would.
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

const char* signal_name(int sig) noexcept {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (invalid memory access)";
        case SIGBUS: return "SIGBUS (bus error)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGABRT: return "SIGABRT (aborted)";
        default: return "unknown signal";
    }
}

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
    write_stderr(std::string_view(p, static_cast<std::size_t>(end - p)));
}

void restore_default(int sig) noexcept {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// Re-raises with the default disposition so the exit status names the signal. The signal is
// blocked while its handler runs, so it is delivered once unblocked; a genuine fault would
// also simply recur on return.
void raise_with_default_action(int sig) noexcept {
    restore_default(sig);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    std::raise(sig);
}

void on_fatal_signal(int sig) {
    run_restore_actions();
    write_stderr("lanewatch crashed: fatal signal ");
    write_stderr(signal_name(sig));
    write_stderr(" [");
    write_number(sig);
    write_stderr("]\n");
    raise_with_default_action(sig);
}

void on_termination_signal(int sig) {
    run_restore_actions();
    raise_with_default_action(sig);
}

// Room for the SIGSEGV handler after a stack overflow: the stacks are per thread.
constexpr std::size_t kAltStackSize = 64 * 1024;
// The thread that installs the hooks.
alignas(16) char g_alt_stack[kAltStackSize];

// Any other thread of ours, for as long as it runs.
class ThreadAltStack {
public:
    ThreadAltStack() noexcept {
        // A thread that has one already (a sanitizer gives each thread its own) keeps it.
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
        memory_ = new (std::nothrow) char[kAltStackSize];
        if (memory_ == nullptr) return;
        stack_t alt{};
        alt.ss_sp = memory_;
        alt.ss_size = kAltStackSize;
        if (sigaltstack(&alt, nullptr) != 0) {
            delete[] memory_;
            memory_ = nullptr;
        }
    }
    ~ThreadAltStack() {
        if (memory_ == nullptr) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        delete[] memory_;
    }
    ThreadAltStack(const ThreadAltStack&) = delete;
    ThreadAltStack& operator=(const ThreadAltStack&) = delete;

private:
    char* memory_ = nullptr;
};

}  // namespace

void prepare_thread_for_crash_reports() noexcept {
    thread_local ThreadAltStack stack;
    (void)stack;
}

Result<void> install_os_crash_hooks() {
    stack_t alt{};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = sizeof g_alt_stack;
    if (sigaltstack(&alt, nullptr) != 0) {
        return std::unexpected(Error("cannot install the crash handler").caused_by(errno_message(errno)));
    }
    for (int sig : kFatalSignals) {
        struct sigaction sa {};
        sa.sa_handler = &on_fatal_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_ONSTACK;
        if (sigaction(sig, &sa, nullptr) != 0) {
            return std::unexpected(Error("cannot install the crash handler")
                                       .caused_by(last_errno_text(signal_name(sig))));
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
            return std::unexpected(Error("cannot install the crash handler").caused_by(errno_message(errno)));
        }
    }
    return {};
}

[[noreturn]] void end_after_crash_report() noexcept {
    // The report is already written; skip the SIGABRT handler's second one.
    restore_default(SIGABRT);
    std::abort();
}

void write_stderr(std::string_view text) noexcept {
    const char* data = text.data();
    std::size_t len = text.size();
    const int saved_errno = errno;
    while (len > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, len);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    errno = saved_errno;
}

}  // namespace lanewatch::platform
