#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "app/state.hpp"

namespace lanewatch {

// The screen reading when usable (present, younger than 10 whole seconds, and within
// api - 20 .. api + 30), else the API value.
struct CsChoice {
    std::int64_t cs;
    CsSource source;
};
CsChoice choose_cs(std::int64_t api_cs, const std::optional<OcrReading>& ocr,
                   std::chrono::steady_clock::time_point now);

// Extends the player's and the lane opponent's CS-per-minute histories from app.live.
void update_cs_history(App& app, std::chrono::steady_clock::time_point now);

}  // namespace lanewatch
