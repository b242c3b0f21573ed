#pragma once
// The OCR worker: while a match runs, reads the CS counter off the game's monitor once a
// second and publishes each accepted reading.

#include <optional>
#include <stop_token>

#include "live_client/model.hpp"
#include "ocr/reading.hpp"
#include "support/channel.hpp"

namespace lanewatch {

// Runs until stop is requested. Returns early, publishing nothing, if the engine cannot start.
void run_ocr_worker(std::stop_token stop, Receiver<std::optional<LiveState>> live,
                    Sender<std::optional<OcrReading>> readings, bool debug_ocr);

}  // namespace lanewatch
