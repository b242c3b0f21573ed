// capture_bench [ROUNDS]: under a private Xvfb server at 1920x1080 and 3840x2160, the cost of
// one whole-monitor capture with the counter box cut out of it, of the size query plus the box
// read alone (what the worker does without a debug dump), and of encoding a whole frame as the
// debug dump's PNG.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "ocr/pipeline.hpp"
#include "ocr_task/debug_dump.hpp"
#include "ocr_task/monitor.hpp"
#include "platform/screen_capture.hpp"
#include "xvfb_server.hpp"

using namespace lanewatch;

namespace {

// Times in milliseconds for one measured operation. The return in time_rounds fills the fields by
// position, so their order must stay mean, min, max.
struct Figures {
    double mean_ms = 0;
    double min_ms = 0;
    double max_ms = 0;
};

// Calls body `rounds` times and times each call on its own with the steady clock, so the push into
// `ms` falls outside the measured span. `rounds` must be at least 1: with no samples the mean
// would divide by zero and min_element would return the end iterator. Both callers' counts are
// clamped for this.
template <class F>
Figures time_rounds(int rounds, F&& body) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return {std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size()),
            *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end())};
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, which the clamp turns into 1 round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const char* geometries[] = {"1920x1080x24", "3840x2160x24"};
    for (const char* geometry : geometries) {
        // Declared before `capture`, so it is destroyed after it at the end of each pass.
        auto server = testing::XvfbServer::start(geometry);
        if (!server) {
            std::printf("%s: Xvfb not available, skipped\n", geometry);
            continue;
        }
        ::setenv("DISPLAY", server->display().c_str(), 1);
        // Must come after DISPLAY is set, since X clients take their server from that variable.
        auto capture = platform::open_screen_capture();
        if (!capture) {
            std::printf("%s: %s\n", geometry, capture.error().message().c_str());
            continue;
        }
        auto monitors = (*capture)->monitors();
        if (!monitors || monitors->empty()) {
            std::printf("%s: no monitor\n", geometry);
            continue;
        }
        const auto id = monitors->front().id;
        RgbaImage frame;
        // This frame also gives the size from which `region` is computed.
        if (auto first = (*capture)->capture(id)) frame = std::move(*first);  // warm-up
        const CsRegion region = compute_cs_region(frame.width, frame.height);
        std::size_t sink = 0;  // keeps the crops from being optimised away
        // Each successful round leaves its image in `frame`, so the PNG timing below encodes the
        // last one captured.
        const Figures grab = time_rounds(rounds, [&] {
            auto f = (*capture)->capture(id);
            if (!f) return;
            frame = std::move(*f);
            sink += crop_region_gray(frame, region).pixels.size();
        });
        // The size query and the region are repeated inside the body so that their cost counts in
        // every round.
        const Figures box = time_rounds(rounds, [&] {
            auto size = monitor_frame_size(**capture, id);
            if (!size) return;
            const CsRegion r = compute_cs_region(size->first, size->second);
            if (auto gray = capture_region_gray(**capture, id, r)) sink += gray->pixels.size();
        });
        // A quarter of the rounds, but at least one: 20 gives 5, while 3 gives 0 and is raised to
        // 1.
        const Figures png = time_rounds(std::max(1, rounds / 4), [&] { (void)encode_rgba_png(frame); });
        std::printf("%ux%u whole capture + crop: mean %.2f ms, min %.2f ms, max %.2f ms over %d rounds\n",
                    frame.width, frame.height, grab.mean_ms, grab.min_ms, grab.max_ms, rounds);
        std::printf("%ux%u size + %ux%u box capture: mean %.2f ms, min %.2f ms, max %.2f ms over %d rounds\n",
                    frame.width, frame.height, region.width, region.height, box.mean_ms, box.min_ms, box.max_ms,
                    rounds);
        // Both capture timings add to `sink`, so zero means neither produced a pixel.
        if (sink == 0) std::printf("no capture succeeded\n");
        std::printf("%ux%u debug PNG encode: mean %.1f ms, min %.1f ms, max %.1f ms\n", frame.width, frame.height,
                    png.mean_ms, png.min_ms, png.max_ms);
    }
    return 0;
}
