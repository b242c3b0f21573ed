// The real console backend on a pseudo-terminal that the test reads late or not at all.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lanewatch::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kEnter = "\x1b[?1049h\x1b[H\x1b[2J\x1b[?25l";
constexpr std::string_view kLeave = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The probe on its own pseudo-terminal. The test keeps the slave open too, so it can look at
// the terminal's modes after the probe is gone.
class PtyProbe {
public:
    PtyProbe(std::vector<std::string> args, bool nonblocking) {
        winsize ws{};
        ws.ws_row = 24;
        ws.ws_col = 80;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return;
        }
        std::vector<char*> argv;
        std::string path = LANEWATCH_CONSOLE_PROBE;
        argv.push_back(path.data());
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::dup2(slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(slave_, 2);
            if (nonblocking) ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
            ::close(master_);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~PtyProbe() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    // Reads everything the probe writes until it has ended and its side is closed.
    std::string read_to_end(std::chrono::seconds limit = 20s) {
        std::string out;
        const auto deadline = Clock::now() + limit;
        char buf[65536];
        while (Clock::now() < deadline) {
            if (!status_ && exited()) {
                ::close(slave_);
                slave_ = -1;
            }
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;  // EIO once no slave is left
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }

    // Waits for the probe to end without reading its output; false after `limit`.
    bool wait_exit(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!exited()) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Waits until the probe has put the terminal into raw mode.
    bool wait_raw(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (const auto m = modes(); m && !(m->c_lflag & ICANON)) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::optional<termios> modes() const {
        termios t{};
        if (::tcgetattr(slave_ >= 0 ? slave_ : master_, &t) != 0) return std::nullopt;
        return t;
    }

    pid_t pid() const { return pid_; }
    int status() const { return *status_; }

private:
    bool exited() {
        if (status_) return true;
        int s = 0;
        if (::waitpid(pid_, &s, WNOHANG) == pid_) status_ = s;
        return status_.has_value();
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A non-blocking standard output whose reader pauses: nothing is lost, nothing fails, and the
// screen is always handed back (leave sequence last), both for frames and for the restore.
TEST(PosixConsole, NonBlockingTerminalThatIsNotReadWaitsInsteadOfFailing) {
    constexpr std::size_t kBytes = 1 << 20;
    struct Case {
        std::vector<std::string> args;
        std::size_t x_count;  // 0: not checked
    };
    for (const Case& c : {Case{{"write", std::to_string(kBytes)}, kBytes}, Case{{"fill"}, 0}}) {
        SCOPED_TRACE(c.args[0]);
        PtyProbe probe(c.args, true);
        std::this_thread::sleep_for(600ms);  // the reader is paused
        const std::string out = probe.read_to_end();
        ASSERT_TRUE(probe.wait_exit(5s));
        EXPECT_TRUE(WIFEXITED(probe.status()) && WEXITSTATUS(probe.status()) == 0)
            << "status " << probe.status() << ", output tail: " << out.substr(out.size() - std::min<std::size_t>(out.size(), 200));
        EXPECT_TRUE(out.starts_with(kEnter));
        EXPECT_TRUE(out.ends_with(kLeave)) << "output tail: " << out.substr(out.size() - std::min<std::size_t>(out.size(), 80));
        if (c.x_count != 0) {
            EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), 'x')), c.x_count);
        }
    }
}

// Being told to end while the terminal does not read must not hang in the restore: the probe
// dies of the signal at once and the terminal's modes are back.
TEST(PosixConsole, TerminationSignalWhileTheTerminalIsNotReadDoesNotHang) {
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        PtyProbe probe({"block"}, false);
        ASSERT_TRUE(probe.wait_raw(5s));
        std::this_thread::sleep_for(200ms);  // now blocked in a write nobody reads
        ASSERT_EQ(::kill(probe.pid(), sig), 0);
        ASSERT_TRUE(probe.wait_exit(5s)) << "still running 5 s after the signal";
        EXPECT_TRUE(WIFSIGNALED(probe.status()) && WTERMSIG(probe.status()) == sig) << probe.status();
        const auto modes = probe.modes();
        ASSERT_TRUE(modes.has_value());
        EXPECT_TRUE(modes->c_lflag & ICANON);
        EXPECT_TRUE(modes->c_lflag & ECHO);
    }
}

}  // namespace
}  // namespace lanewatch::platform
