// The POSIX console: termios raw mode and VT sequences on stdin/stdout.

#include "platform/console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/errno_text.hpp"
#include "support/crash.hpp"
#include "tui/input.hpp"

namespace lanewatch::platform {

namespace {

constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[H\x1b[2J\x1b[?25l";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
// How long the rest of an escape sequence may take to arrive before the bytes so far
// are taken as they are (a lone ESC is the Esc key).
constexpr int kSequenceWaitMs = 25;

// The crash hook runs in a signal handler: it may only touch these statics.
termios g_saved_termios{};
std::atomic<bool> g_console_raw{false};
int g_resize_pipe[2] = {-1, -1};
std::atomic<bool> g_resized{false};

// Waits until `fd` takes output. Standard output can be non-blocking even though we never
// asked for it: the flag belongs to the open file description, which other programs on the
// same terminal share and may have set. A terminal that is not being read then refuses
// output with EAGAIN; that is back-pressure, not a failure.
bool wait_writable(int fd) noexcept {
    pollfd p{fd, POLLOUT, 0};
    while (::poll(&p, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Writes everything, waiting out a full terminal; false with errno set on a real failure.
bool write_all(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_writable(fd)) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

constexpr std::string_view kLeave(kLeaveSequence, sizeof kLeaveSequence - 1);

// The crash and termination hook, run inside a signal handler: async-signal-safe, and it
// must not wait for a terminal that may never read again. TCSANOW instead of TCSAFLUSH
// (which waits for pending output to drain), and one write attempt that cannot block: on a
// full terminal the leave sequence is lost rather than the process kept alive.
void restore_console() noexcept {
    if (!g_console_raw.exchange(false)) {
        return;
    }
    const int saved_errno = errno;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    const bool was_blocking = flags >= 0 && (flags & O_NONBLOCK) == 0;
    if (was_blocking) {
        ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    }
    (void)!::write(STDOUT_FILENO, kLeave.data(), kLeave.size());
    if (was_blocking) {
        ::fcntl(STDOUT_FILENO, F_SETFL, flags);
    }
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    g_resized.store(true);
    if (g_resize_pipe[1] >= 0) {
        const char byte = 1;
        (void)!::write(g_resize_pipe[1], &byte, 1);
    }
    errno = saved_errno;
}

class PosixConsole final : public tui::Backend {
public:
    ~PosixConsole() override { (void)restore(); }

    Result<void> enter() override {
        if (entered_) {
            return {};
        }
        if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
            return fail("standard input and output must be a terminal");
        }
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
            return fail(last_errno_text("tcgetattr failed"));
        }
        if (::pipe(g_resize_pipe) != 0) {
            return fail(last_errno_text("pipe failed"));
        }
        for (int fd : g_resize_pipe) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        struct sigaction sa {};
        sa.sa_handler = on_resize;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGWINCH, &sa, &old_winch_);

        g_saved_termios = saved;
        termios raw = saved;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 0;  // reads return what is there; poll(2) does the waiting
        raw.c_cc[VTIME] = 0;
        g_console_raw.store(true);
        crash_handle_ = register_restore_action(&restore_console);
        entered_ = true;
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) {
            const std::string message = last_errno_text("tcsetattr failed");
            (void)restore();
            return fail(message);
        }
        if (auto r = write(std::string_view(kEnterSequence, sizeof kEnterSequence - 1)); !r) {
            (void)restore();
            return r;
        }
        return {};
    }

    Result<void> restore() override {
        if (!entered_) {
            return {};
        }
        entered_ = false;
        if (crash_handle_ >= 0) {
            unregister_restore_action(crash_handle_);
            crash_handle_ = -1;
        }
        Result<void> result{};
        if (g_console_raw.exchange(false)) {
            if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios) != 0) {
                result = fail(last_errno_text("failed to leave raw mode"));
            }
            if (!write_all(STDOUT_FILENO, kLeave) && result) {
                result = fail(last_errno_text("failed to leave the alternate screen"));
            }
        }
        ::sigaction(SIGWINCH, &old_winch_, nullptr);
        for (int& fd : g_resize_pipe) {
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        }
        return result;
    }

    Result<tui::Rect> size() override {
        winsize ws{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 && ::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) {
            return fail(last_errno_text("TIOCGWINSZ failed"));
        }
        return tui::Rect{0, 0, ws.ws_col, ws.ws_row};
    }

    Result<void> write(std::string_view bytes) override {
        if (!write_all(STDOUT_FILENO, bytes)) {
            return fail(last_errno_text("write to the terminal failed"));
        }
        return {};
    }

    Result<bool> poll_event(std::chrono::milliseconds timeout) override {
        if (g_resized.load() || !pending_.empty()) {
            return true;
        }
        auto ready = wait_readable(timeout);
        if (!ready) {
            return std::unexpected(ready.error());
        }
        return *ready || g_resized.load();
    }

    Result<tui::Event> read_event() override {
        while (true) {
            if (g_resized.exchange(false)) {
                drain_resize_pipe();
                auto s = size();
                if (!s) {
                    return std::unexpected(s.error());
                }
                return tui::ResizeEvent{s->width, s->height};
            }
            if (auto d = tui::decode_input(pending_, false)) {
                pending_.erase(0, d->consumed);
                return d->event;
            }
            // Either nothing is pending or a sequence is cut short: wait a moment for the rest.
            const bool have_partial = !pending_.empty();
            auto ready = wait_readable(have_partial ? std::chrono::milliseconds(kSequenceWaitMs)
                                                    : std::chrono::milliseconds(-1));
            if (!ready) {
                return std::unexpected(ready.error());
            }
            auto r = read_available();
            if (!r) {
                return std::unexpected(r.error());
            }
            if (*r == 0 && have_partial) {
                auto d = tui::decode_input(pending_, true);
                pending_.erase(0, d->consumed);
                return d->event;
            }
            if (*r == 0 && *ready) {
                return fail("the terminal's input was closed");  // readable yet empty: hang-up
            }
        }
    }

private:
    // Waits for stdin or a resize; a negative timeout waits without limit. True when stdin
    // has bytes.
    Result<bool> wait_readable(std::chrono::milliseconds timeout) {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + timeout;
        while (true) {
            pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
            int wait_ms = -1;
            if (timeout.count() >= 0) {
                wait_ms = static_cast<int>(std::max<std::int64_t>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count()));
            }
            const int n = ::poll(fds, g_resize_pipe[0] >= 0 ? 2 : 1, wait_ms);
            if (n < 0) {
                if (errno == EINTR) {
                    if (g_resized.load()) {
                        return false;
                    }
                    continue;
                }
                return fail(last_errno_text("poll on the terminal failed"));
            }
            if (fds[0].revents & (POLLERR | POLLNVAL)) {
                return fail("the terminal's input was closed");
            }
            if (n == 0 || (fds[1].revents & POLLIN)) {
                return (fds[0].revents & (POLLIN | POLLHUP)) != 0;
            }
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                return true;
            }
        }
    }

    // Appends what stdin has to `pending_`; returns the number of bytes read.
    Result<std::size_t> read_available() {
        char chunk[256];
        while (true) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EAGAIN) {
                    return 0;
                }
                return fail(last_errno_text("read from the terminal failed"));
            }
            pending_.append(chunk, static_cast<std::size_t>(n));
            return static_cast<std::size_t>(n);
        }
    }

    void drain_resize_pipe() {
        char sink[64];
        while (g_resize_pipe[0] >= 0 && ::read(g_resize_pipe[0], sink, sizeof sink) > 0) {
        }
    }

    bool entered_ = false;
    int crash_handle_ = -1;
    struct sigaction old_winch_ {};
    std::string pending_;
};

}  // namespace

tui::ColourDepth console_colour_depth() {
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    return tui::terminal_colour_depth(term ? term : "", colorterm ? colorterm : "");
}

std::unique_ptr<tui::Backend> make_console_backend() { return std::make_unique<PosixConsole>(); }

Result<tui::Terminal> open_console_terminal() { return tui::Terminal::with_backend(make_console_backend(), true); }

}  // namespace lanewatch::platform
