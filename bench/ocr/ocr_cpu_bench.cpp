// ocr_cpu_bench [FRAMES]: what screen reading costs the player's machine, as CPU time of the whole
// process (every thread: the engine's own helpers count too), never just the calling thread.
//
//   frame   under a private Xvfb server at 1920x1080 and 3840x2160 with the fake game window
//           showing a counter: one frame as the worker takes it without a debug dump (size query,
//           box capture, crop, isolate, recognitions). Frames are 250 ms apart and each is
//           charged everything the process burns until the next one starts, so work the engine
//           leaves running after a recognition is counted too.
//   worker  the OCR worker over a simulated minute (60 capture cycles, 100 ms apart) on 1080p
//           frames from a fake capture: the counter static, changing every second, and static
//           with every box read again. Reported as CPU per minute of play and as a share of one
//           core.
//
// The fake game window is looked for next to this program.

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "counter_render.hpp"
#include "live_client/model.hpp"
#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"
#include "ocr_task/monitor.hpp"
#include "ocr_task/worker.hpp"
#include "platform/screen_capture.hpp"
#include "support/channel.hpp"
#include "xvfb_server.hpp"

extern char** environ;

using namespace lanewatch;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

double process_cpu_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Stats {
    double median = 0, mean = 0, min = 0, max = 0;
};

Stats stats_of(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    for (double x : v) s.mean += x;
    s.mean /= static_cast<double>(n);
    s.min = v.front();
    s.max = v.back();
    return s;
}

// The fake game window on `display`, until destroyed.
class FakeWindow {
public:
    static std::optional<FakeWindow> start(const fs::path& exe, const std::string& display, std::uint32_t value) {
        int out[2];
        if (::pipe(out) != 0) return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string value_text = std::to_string(value);
        const std::string exe_text = exe.string();
        std::vector<char*> argv{const_cast<char*>(exe_text.c_str()), const_cast<char*>("--value"),
                                const_cast<char*>(value_text.c_str()), nullptr};
        ::setenv("DISPLAY", display.c_str(), 1);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, exe_text.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            return std::nullopt;
        }
        FakeWindow window(pid);
        std::string said;
        char c = 0;
        while (said.find("ready") == std::string::npos && ::read(out[0], &c, 1) == 1) said += c;
        ::close(out[0]);
        if (said.find("ready") == std::string::npos) return std::nullopt;
        return window;
    }
    FakeWindow(FakeWindow&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    FakeWindow& operator=(FakeWindow&&) = delete;
    ~FakeWindow() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    explicit FakeWindow(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

constexpr std::uint32_t kShown = 287;

void bench_frames(DigitEngine& engine, int frames) {
    const fs::path window_exe = fs::canonical("/proc/self/exe").parent_path() / "lanewatch-fake-game-window";
    if (!fs::exists(window_exe)) {
        std::printf("frame: %s is not built, skipped\n", window_exe.c_str());
        return;
    }
    for (const char* geometry : {"1920x1080x24", "3840x2160x24"}) {
        auto server = testing::XvfbServer::start(geometry);
        if (!server) {
            std::printf("frame %s: Xvfb not available, skipped\n", geometry);
            continue;
        }
        auto window = FakeWindow::start(window_exe, server->display(), kShown);
        if (!window) {
            std::printf("frame %s: the fake game window did not come up\n", geometry);
            continue;
        }
        auto capture = platform::open_screen_capture();
        if (!capture) {
            std::printf("frame %s: %s\n", geometry, capture.error().message().c_str());
            continue;
        }
        auto monitors = (*capture)->monitors();
        if (!monitors || monitors->empty()) {
            std::printf("frame %s: no monitor\n", geometry);
            continue;
        }
        const platform::MonitorId id = monitors->front().id;
        std::vector<double> cpu, wall;
        int misread = 0;
        std::uint32_t width = 0, height = 0;
        for (int i = 0; i < frames + 1; ++i) {
            const double c0 = process_cpu_ms();
            const auto w0 = std::chrono::steady_clock::now();
            std::optional<std::int64_t> value;
            if (auto size = monitor_frame_size(**capture, id)) {
                std::tie(width, height) = *size;
                const CsRegion region = compute_cs_region(width, height);
                if (auto gray = capture_region_gray(**capture, id, region)) value = read_cs(engine, *gray);
            }
            const double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
            std::this_thread::sleep_for(250ms);
            if (i == 0) continue;  // warm-up: first touch of the engine's buffers
            if (value != static_cast<std::int64_t>(kShown)) ++misread;
            cpu.push_back(process_cpu_ms() - c0);
            wall.push_back(w);
        }
        // How many of the schedule's attempts the last frame needed the engine for.
        int recognitions = 0;
        if (auto size = monitor_frame_size(**capture, id)) {
            if (auto gray = capture_region_gray(**capture, id, compute_cs_region(size->first, size->second))) {
                if (auto group = isolate_digits(*gray)) {
                    (void)read_digit_group(*group, [&](const GrayImage& pass, std::string_view mode) {
                        ++recognitions;
                        return recognize_pass_image(engine, pass, mode);
                    });
                }
            }
        }
        const Stats c = stats_of(cpu), w = stats_of(wall);
        std::printf("frame %ux%u: process CPU median %.2f ms (mean %.2f, min %.2f, max %.2f); wall median %.2f ms; "
                    "%d recognitions per frame; %d frames%s\n",
                    width, height, c.median, c.mean, c.min, c.max, w.median, recognitions, frames,
                    misread ? (", " + std::to_string(misread) + " misread").c_str() : "");
    }
}

// Serves pre-rendered counter boxes of 1920x1080 frames, one per capture cycle, so the only
// work in the measured window is the worker's own.
class BoxCapture : public platform::ScreenCapture {
public:
    explicit BoxCapture(std::vector<RgbaImage> boxes, std::function<void(int)> on_cycle)
        : boxes_(std::move(boxes)), on_cycle_(std::move(on_cycle)) {}

    Result<std::vector<platform::WindowInfo>> windows() override {
        return std::vector<platform::WindowInfo>{
            {platform::WindowId{1}, "League of Legends (TM) Client", "League of Legends", false}};
    }
    Result<std::vector<platform::MonitorInfo>> monitors() override {
        return std::vector<platform::MonitorInfo>{{platform::MonitorId{1}, "bench", true}};
    }
    Result<platform::MonitorInfo> monitor_of(platform::WindowId) override {
        return platform::MonitorInfo{platform::MonitorId{1}, "bench", true};
    }
    Result<RgbaImage> capture(platform::MonitorId) override {
        return fail(std::string("whole frames are not served"));
    }
    Result<std::pair<std::uint32_t, std::uint32_t>> monitor_size(platform::MonitorId) override {
        on_cycle_(cycle_);
        return std::pair{1920u, 1080u};
    }
    Result<RgbaImage> capture_area(platform::MonitorId, std::uint32_t, std::uint32_t,
                                                       std::uint32_t, std::uint32_t) override {
        return boxes_[static_cast<std::size_t>(cycle_++) % boxes_.size()];
    }

private:
    std::vector<RgbaImage> boxes_;
    std::function<void(int)> on_cycle_;
    int cycle_ = 0;
};

constexpr int kCyclesPerMinute = 60;

struct MinuteFigures {
    double cpu_ms = 0;
    int reads = 0;
};

MinuteFigures simulate_minute(DigitEngine& engine, bool changing, bool reuse) {
    // One box per second of play; a static counter is the same box every time.
    std::vector<RgbaImage> boxes;
    const CsRegion region = compute_cs_region(1920, 1080);
    for (int i = 0; i < (changing ? kCyclesPerMinute : 1); ++i) {
        const RgbaImage frame =
            ocr_eval::render_counter_frame(1920, 1080, static_cast<std::uint32_t>(100 + i), {}, 7);
        boxes.push_back(platform::copy_area(frame, {region.x, region.y, region.width, region.height}));
    }

    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(std::nullopt);
    auto [ocr_tx, ocr_rx] = make_channel<std::optional<OcrReading>>(std::nullopt);
    std::atomic<double> cpu_start{0}, cpu_end{0};
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, reads_in_minute{0};

    OcrWorkerDeps deps;
    deps.cycle = 100ms;
    deps.reuse_unchanged_box = reuse;
    deps.temp_dir = fs::temp_directory_path();
    deps.open_capture = [&]() -> Result<std::unique_ptr<platform::ScreenCapture>> {
        return std::make_unique<BoxCapture>(boxes, [&](int cycle) {
            if (cycle == 0) cpu_start = process_cpu_ms();
            if (cycle == kCyclesPerMinute) {
                cpu_end = process_cpu_ms();
                reads_in_minute = reads.load();
                done = true;
            }
        });
    };
    deps.read = [&](const GrayImage& g) {
        ++reads;
        return read_cs(engine, g);
    };
    LiveState state;
    state.game_time = 42.0;
    live_tx.send(state);
    std::jthread worker([&, deps = std::move(deps)](std::stop_token stop) mutable {
        run_ocr_worker_with(stop, live_rx, std::move(ocr_tx), false, std::move(deps));
    });
    while (!done) std::this_thread::sleep_for(5ms);
    worker.request_stop();
    worker.join();
    return {cpu_end - cpu_start, reads_in_minute.load()};
}

void bench_worker(DigitEngine& engine) {
    struct Run {
        bool changing;
        bool reuse;
    };
    for (const Run run : {Run{false, true}, Run{true, true}, Run{false, false}}) {
        const MinuteFigures f = simulate_minute(engine, run.changing, run.reuse);
        std::printf("worker, simulated minute, counter %s%s: process CPU %.1f ms per minute = %.3f %% of one core; "
                    "%d of %d frames read\n",
                    run.changing ? "changing every second" : "static",
                    run.reuse ? "" : ", every box read (no reuse)", f.cpu_ms, 100.0 * f.cpu_ms / 60000.0, f.reads,
                    kCyclesPerMinute);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const fs::path base = fs::temp_directory_path() / "lanewatch_ocr_cpu_bench";
    fs::create_directories(base);
    std::optional<DigitEngine> engine = init_digit_engine(base);
    if (!engine) {
        std::fprintf(stderr, "ocr_cpu_bench: the digit engine did not start\n");
        return 1;
    }
    bench_frames(*engine, frames);
    bench_worker(*engine);
    return 0;
}
