#pragma once
// The match's CS samples: which CS counts (the screen reading or the API's), and the
// CS-per-minute histories of the player and the lane opponent.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "live_client/model.hpp"
#include "match/cs_sample.hpp"
#include "ocr/reading.hpp"

namespace lanewatch {

// The screen reading when usable (present, younger than 10 whole seconds, and within
// api - 20 .. api + 30), else the API value.
struct CsChoice {
    std::int64_t cs;
    CsSource source;
};
CsChoice choose_cs(std::int64_t api_cs, const std::optional<OcrReading>& ocr,
                   std::chrono::steady_clock::time_point now);

// Extends the player's history (and `max_cs_per_min`, its best rate) and the lane opponent's
// from `live`. Nothing is recorded in the first 30 s of game time.
void update_cs_history(std::vector<CsSample>& cs_history, std::vector<CsSample>& opponent_cs_history,
                       double& max_cs_per_min, const LiveState& live, const std::optional<OcrReading>& ocr,
                       std::chrono::steady_clock::time_point now);

}  // namespace lanewatch
