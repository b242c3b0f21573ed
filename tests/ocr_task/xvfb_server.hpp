#pragma once
// A private Xvfb server for a test or benchmark: picks a free display number itself
// (-displayfd), or takes a given one (a server started again where one was), and is killed
// again on destruction.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace lanewatch::testing {

class XvfbServer {
public:
    // Nothing when Xvfb is missing or does not come up within a few seconds.
    static std::optional<XvfbServer> start(const std::string& geometry = "1920x1080x24",
                                           const std::string& display = "") {
        int fds[2];
        if (::pipe(fds) != 0) return std::nullopt;
        const pid_t pid = ::fork();
        if (pid < 0) return std::nullopt;
        if (pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            if (display.empty()) {
                ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten",
                         "tcp", static_cast<char*>(nullptr));
            } else {
                ::execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(),
                         "-nolisten", "tcp", static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        ::close(fds[1]);
        XvfbServer server(pid);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (::poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty()) return std::nullopt;
        server.display_ = ":" + number;
        return server;
    }

    XvfbServer(XvfbServer&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) { other.pid_ = -1; }
    XvfbServer& operator=(XvfbServer&&) = delete;
    ~XvfbServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& display() const { return display_; }

private:
    explicit XvfbServer(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace lanewatch::testing
