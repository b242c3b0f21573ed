#pragma once
// The OCR worker: while a match runs, reads the CS counter off the game's monitor once a
// second and publishes each accepted reading.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "live_client/model.hpp"
#include "ocr/reading.hpp"
#include "platform/screen_capture.hpp"
#include "support/channel.hpp"
#include "support/image.hpp"

namespace lanewatch {

// Runs until stop is requested. Returns early, publishing nothing, if the engine cannot start.
void run_ocr_worker(std::stop_token stop, Receiver<std::optional<LiveState>> live,
                    Sender<std::optional<OcrReading>> readings, bool debug_ocr);

// What the worker talks to; run_ocr_worker fills it with the real facilities. (A separate name,
// not an overload, so run_ocr_worker can be handed to std::jthread as it is.)
struct OcrWorkerDeps {
    // Opened when a match first needs a monitor; a failure is retried like a failed resolution.
    std::function<Result<std::unique_ptr<platform::ScreenCapture>>()> open_capture;
    // One recognition of a region image.
    std::function<std::optional<std::int64_t>(const GrayImage&)> read;
    // The pause between checks, resolution attempts and capture cycles.
    std::chrono::milliseconds cycle{1000};
    // After a few captures in a row failed (a display change left the monitor or the
    // connection to the display stale), the facility is opened and the monitor resolved
    // again, at most once in this long.
    std::chrono::milliseconds reopen_interval{5000};
    // Where debug screenshots go (under "lanewatch_debug_ocr").
    std::filesystem::path temp_dir;
    // A counter box identical to the previous frame's in the same match takes that frame's
    // reading instead of being recognised again; the rest of the cycle runs as usual.
    bool reuse_unchanged_box = true;
};

void run_ocr_worker_with(std::stop_token stop, Receiver<std::optional<LiveState>> live,
                         Sender<std::optional<OcrReading>> readings, bool debug_ocr, OcrWorkerDeps deps);

}  // namespace lanewatch
