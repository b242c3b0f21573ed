// CPU used by the idle waiting screen over a 10 s window, on a real pseudo-terminal.
//
//   app_idle_cpu loop              the event loop alone (console terminal, no workers)
//   app_idle_cpu program [BINARY]  the whole program (default: lanewatch next to this tool)
//
// The child's CPU time (all threads, from /proc) is sampled after a 2 s warm-up, so
// start-up work such as loading the OCR engine is not counted, and again 10 s later.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/loop.hpp"
#include "platform/console.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int run_loop_child() {
    using namespace lanewatch;
    auto terminal = platform::open_console_terminal();
    if (!terminal) return 3;
    AppChannels wiring = make_app_channels();
    LoopChannels& channels = wiring.loop;
    App app;
    auto result = run_event_loop(*terminal, channels, app);
    (void)terminal->restore();
    return result ? 0 : 4;
}

// CPU time of every thread of `pid` in seconds, from the scheduler's nanosecond run times
// (the clock-tick figures of /proc/PID/stat are too coarse for a 10 s window).
double cpu_seconds(pid_t pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long run_ns = 0;
        if (in >> run_ns) total += static_cast<double>(run_ns) / 1e9;
    }
    return total;
}

// Reads and discards the child's output until `until`, so it never blocks on a full pty.
std::size_t drain(int master, Clock::time_point until) {
    std::size_t total = 0;
    char buf[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return total;
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) > 0) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) return total;
            total += static_cast<std::size_t>(n);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "loop";
    std::string binary;
    if (mode == "program") {
        binary = argc > 2 ? argv[2]
                          : (std::filesystem::canonical("/proc/self/exe").parent_path() / "lanewatch").string();
        if (!std::filesystem::exists(binary)) {
            std::fprintf(stderr, "no program at %s\n", binary.c_str());
            return 2;
        }
    } else if (mode != "loop") {
        std::fprintf(stderr, "usage: %s loop | program [BINARY]\n", argv[0]);
        return 2;
    }

    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        if (mode == "loop") std::_Exit(run_loop_child());
        execl(binary.c_str(), binary.c_str(), "--url", "http://127.0.0.1:9", "--no-update-check",
              static_cast<char*>(nullptr));
        std::_Exit(127);
    }

    drain(master, Clock::now() + 2s);
    const double cpu0 = cpu_seconds(pid);
    const auto t0 = Clock::now();
    const std::size_t bytes = drain(master, t0 + 10s);
    const double cpu1 = cpu_seconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

    (void)::write(master, "q", 1);
    const auto deadline = Clock::now() + 5s;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        drain(master, Clock::now() + 50ms);
    }

    const double percent = 100.0 * (cpu1 - cpu0) / wall;
    std::printf("mode=%s window=%.2fs cpu=%.3fs (%.3f%% of one core) output=%zu bytes exit=%d\n", mode.c_str(),
                wall, cpu1 - cpu0, percent, bytes, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
