#include "ocr_task/worker.hpp"

#include <string_view>
#include <utility>

#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"
#include "ocr_task/classify.hpp"
#include "ocr_task/debug_dump.hpp"
#include "ocr_task/monitor.hpp"
#include "platform/known_folders.hpp"
#include "support/diag.hpp"
#include "support/sleep.hpp"

namespace lanewatch {
namespace {

constexpr std::string_view target = "lanewatch::ocr_task";

// Captures failing this many times in a row are no passing hiccup: the facility is opened again.
constexpr int kFailuresBeforeReopen = 3;

// Everything that lives from the first capture of a match to its end.
struct MatchState {
    MonitorChoice choice;
    std::optional<OcrDebugDump> dump;
    struct CachedRegion {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        CsRegion region;
    };
    std::optional<CachedRegion> region;  // absent until the first frame of the match
    std::optional<std::int64_t> previous;
    // The counter box last read in this match and what it read as.
    struct LastRead {
        GrayImage box;
        std::optional<std::int64_t> value;
    };
    std::optional<LastRead> last_read;
};

bool match_in_progress(const Receiver<std::optional<LiveState>>& live) {
    return live.with_value([](const std::optional<LiveState>& state) { return state && state->game_time > 0.0; });
}

Result<MonitorChoice> open_and_resolve(std::unique_ptr<platform::ScreenCapture>& capture,
                                                           const OcrWorkerDeps& deps) {
    if (!capture) {
        if (!deps.open_capture) return fail(std::string("no screen capture facility"));
        auto opened = deps.open_capture();
        if (!opened) return std::unexpected(std::move(opened.error()));
        if (!*opened) return fail(std::string("no screen capture facility"));
        capture = std::move(*opened);
    }
    auto choice = resolve_monitor(*capture);
    // The next attempt starts from a fresh connection, so a display that went away and came
    // back is found again.
    if (!choice) capture.reset();
    return choice;
}

// The counter box for a frame size: the cached one while the size stays, else a fresh one.
CsRegion region_for(const MatchState& match, std::uint32_t width, std::uint32_t height) {
    if (match.region && match.region->width == width && match.region->height == height) return match.region->region;
    return compute_cs_region(width, height);
}

// Called once a frame of that size has been taken, so a failed capture leaves no trace.
void remember_region(MatchState& match, std::uint32_t width, std::uint32_t height, const CsRegion& region) {
    if (match.region && match.region->width == width && match.region->height == height) return;
    diag::info(target, "ocr: computing CS region", {{"width", width}, {"height", height}});
    match.region = MatchState::CachedRegion{width, height, region};
}

// One frame's counter box as grayscale, plus the whole frame when a debug dump may want it.
struct Grab {
    GrayImage region;
    std::optional<RgbaImage> frame;
};

// Without a dump nothing needs the whole frame, so only the counter box is read off the screen.
Result<Grab> grab(platform::ScreenCapture& capture, MatchState& match) {
    if (match.dump) {
        auto frame = capture_monitor(capture, match.choice.monitor);
        if (!frame) return std::unexpected(std::move(frame.error()));
        const CsRegion region = region_for(match, frame->width, frame->height);
        remember_region(match, frame->width, frame->height, region);
        GrayImage gray = crop_region_gray(*frame, region);
        return Grab{std::move(gray), std::move(*frame)};
    }
    auto size = monitor_frame_size(capture, match.choice.monitor);
    if (!size) return std::unexpected(std::move(size.error()));
    const auto [width, height] = *size;
    const CsRegion region = region_for(match, width, height);
    auto gray = capture_region_gray(capture, match.choice.monitor, region);
    if (!gray) return std::unexpected(std::move(gray.error()));
    remember_region(match, width, height, region);
    return Grab{std::move(*gray), std::nullopt};
}

// The reading of a frame's counter box. Recognition is deterministic for identical input, so an
// unchanged box takes the previous frame's result.
std::optional<std::int64_t> read_box(MatchState& match, GrayImage box, const OcrWorkerDeps& deps) {
    if (deps.reuse_unchanged_box && match.last_read && match.last_read->box == box) return match.last_read->value;
    const std::optional<std::int64_t> value = deps.read ? deps.read(box) : std::nullopt;
    if (deps.reuse_unchanged_box) match.last_read = MatchState::LastRead{std::move(box), value};
    return value;
}

// Captures that keep failing: a fresh facility and the game's monitor found again. Whether
// that worked shows in the next capture.
void reopen_capture(std::unique_ptr<platform::ScreenCapture>& capture, MatchState& match, const OcrWorkerDeps& deps,
                    int failures, const std::string& error) {
    diag::warn(target, "ocr: screen capture keeps failing; opening it again",
               {{"failures", failures}, {"error", error}});
    capture.reset();
    auto choice = open_and_resolve(capture, deps);
    if (!choice) {
        diag::warn(target, "ocr: could not resolve a monitor", {{"error", choice.error().message()}});
        return;
    }
    match.choice = std::move(*choice);
    diag::info(target, "ocr: capturing from monitor", {{"monitor", match.choice.label}});
}

}  // namespace

void run_ocr_worker_with(std::stop_token stop, Receiver<std::optional<LiveState>> live,
                         Sender<std::optional<OcrReading>> readings, bool debug_ocr, OcrWorkerDeps deps) {
    std::unique_ptr<platform::ScreenCapture> capture;
    for (;;) {
        // Waiting for a match.
        for (;;) {
            if (stop.stop_requested()) return;
            if (match_in_progress(live)) break;
            if (!sleep_for(stop, deps.cycle)) return;
        }

        // Resolving; the match is not re-checked while this fails.
        MatchState match;
        for (;;) {
            if (stop.stop_requested()) return;
            auto choice = open_and_resolve(capture, deps);
            if (choice) {
                match.choice = std::move(*choice);
                break;
            }
            diag::warn(target, "ocr: could not resolve a monitor", {{"error", choice.error().message()}});
            if (!sleep_for(stop, deps.cycle)) return;
        }
        diag::info(target, "ocr: capturing from monitor", {{"monitor", match.choice.label}});
        if (debug_ocr) match.dump = open_debug_dump(deps.temp_dir);

        // Capturing until the match ends.
        int failures = 0;
        std::optional<std::chrono::steady_clock::time_point> last_reopen;
        for (;;) {
            if (stop.stop_requested()) return;
            if (!match_in_progress(live)) {
                readings.send(std::nullopt);
                break;
            }
            auto grabbed = capture ? grab(*capture, match)
                                   : fail(std::string("no screen capture facility"));
            if (grabbed) {
                failures = 0;
                const std::optional<std::int64_t> value = read_box(match, std::move(grabbed->region), deps);
                const auto accepted_at = std::chrono::steady_clock::now();
                const ReadingVerdict verdict = classify_reading(value, match.previous);
                if (verdict.tag && match.dump && grabbed->frame) {
                    const RgbaImage& frame = *grabbed->frame;
                    save_debug_frame(*match.dump, frame, frame.width, frame.height, *verdict.tag, value.value_or(0));
                }
                if (verdict.publish) {
                    // Nobody listening is not the worker's concern; the filter still moves on.
                    readings.send(OcrReading{accepted_at, static_cast<std::uint64_t>(*value)});
                    match.previous = value;
                }
            } else if (++failures >= kFailuresBeforeReopen) {
                const auto now = std::chrono::steady_clock::now();
                if (!last_reopen || now - *last_reopen >= deps.reopen_interval) {
                    last_reopen = now;
                    reopen_capture(capture, match, deps, failures, grabbed.error().message());
                }
            }
            // A failed capture is otherwise skipped without a word; the next one follows after
            // the pause.
            if (!sleep_for(stop, deps.cycle)) return;
        }
    }
}

void run_ocr_worker(std::stop_token stop, Receiver<std::optional<LiveState>> live,
                    Sender<std::optional<OcrReading>> readings, bool debug_ocr) {
    std::optional<DigitEngine> engine = init_digit_engine();
    if (!engine) return;
    OcrWorkerDeps deps;
    deps.open_capture = [] { return platform::open_screen_capture(); };
    deps.read = [&engine](const GrayImage& region) { return read_cs(*engine, region); };
    deps.temp_dir = platform::temp_dir();
    run_ocr_worker_with(std::move(stop), std::move(live), std::move(readings), debug_ocr, std::move(deps));
}

}  // namespace lanewatch
