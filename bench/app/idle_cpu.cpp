// CPU used by the idle waiting screen over a 10 s window, on a real pseudo-terminal.
//
//   app_idle_cpu loop              the event loop alone (console terminal, no workers)
//   app_idle_cpu program [BINARY]  the whole program (default: lanewatch next to this tool)
//   app_idle_cpu history RECORDS [BINARY]
//                                  the history view, idle, over a history of RECORDS matches
//
// The child's CPU time (all threads, from /proc) is sampled after a 2 s warm-up (6 s for the
// history view), so start-up work such as loading the OCR engine or reading the history is
// not counted, and again 10 s later.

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

// A history of `records` 25-minute matches with their curves under `home`'s data folder.
bool write_history(const std::filesystem::path& home, long records) {
    const auto dir = home / ".local" / "share" / "lanewatch";
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::ofstream out(dir / "history.jsonl", std::ios::binary | std::ios::trunc);
    const char* champions[] = {"Ahri", "Zed", "Lux", "Garen", "Jinx"};
    const char* roles[] = {"MIDDLE", "MIDDLE", "UTILITY", "TOP", "BOTTOM"};
    for (long i = 0; i < records; ++i) {
        const long cs = 150 + i % 60;
        std::string curve;
        for (int step = 1; step <= 50; ++step) {
            curve += (step > 1 ? ",[" : "[") + std::to_string(step * 0.5) + "," + std::to_string(cs * step / 50) + "]";
        }
        out << "{\"champion\":\"" << champions[i % 5] << "\",\"cs\":" << cs << ",\"cs_10\":" << cs * 2 / 5
            << ",\"cs_per_min\":" << cs / 25.0 << ",\"cs_source\":\"screen\",\"curve\":[" << curve
            << "],\"ended_at\":\"2026-12-20T17:43:52Z\",\"format\":1,\"game_mode\":\"CLASSIC\",\"length_s\":1500.0,"
            << "\"player\":\"Mid#EUW\",\"result\":\"" << (i % 3 == 0 ? "loss" : "win") << "\",\"role\":\""
            << roles[i % 5] << "\"}\n";
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "loop";
    std::string binary;
    std::filesystem::path home;
    if (mode == "history") {
        const long records = argc > 2 ? std::atol(argv[2]) : 0;
        home = std::filesystem::temp_directory_path() / ("lanewatch-idle-history-" + std::to_string(::getpid()));
        if (records <= 0 || !write_history(home, records)) {
            std::fprintf(stderr, "usage: %s history RECORDS [BINARY]\n", argv[0]);
            return 2;
        }
    }
    if (mode == "program" || mode == "history") {
        const int at = mode == "history" ? 3 : 2;
        binary = argc > at ? argv[at]
                           : (std::filesystem::canonical("/proc/self/exe").parent_path() / "lanewatch").string();
        if (!std::filesystem::exists(binary)) {
            std::fprintf(stderr, "no program at %s\n", binary.c_str());
            return 2;
        }
    } else if (mode != "loop") {
        std::fprintf(stderr, "usage: %s loop | program [BINARY] | history RECORDS [BINARY]\n", argv[0]);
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
        if (mode == "history") {
            setenv("HOME", home.c_str(), 1);
            unsetenv("XDG_DATA_HOME");
            execl(binary.c_str(), binary.c_str(), "--history", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        execl(binary.c_str(), binary.c_str(), "--url", "http://127.0.0.1:9", "--no-update-check",
              static_cast<char*>(nullptr));
        std::_Exit(127);
    }

    // A long history takes its reading at start: not idle yet.
    drain(master, Clock::now() + (mode == "history" ? 6s : 2s));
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

    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    const double percent = 100.0 * (cpu1 - cpu0) / wall;
    std::printf("mode=%s window=%.2fs cpu=%.3fs (%.3f%% of one core) output=%zu bytes exit=%d\n", mode.c_str(),
                wall, cpu1 - cpu0, percent, bytes, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
