#pragma once
// The match's CS samples: which CS counts (the screen reading or the API's), and the
// CS-per-minute histories of the player and the lane opponent.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "live_client/model.hpp"
#include "ocr/reading.hpp"

namespace lanewatch {

enum class CsSource : std::uint8_t { Ocr, Api, None };

// "OCR", "API" or "—".
inline const char* cs_source_label(CsSource source) {
    switch (source) {
        case CsSource::Ocr: return "OCR";
        case CsSource::Api: return "API";
        case CsSource::None: return "—";
    }
    return "—";
}

// One point of a CS-per-minute history.
struct CsSample {
    double minute = 0.0;      // game time in minutes
    double cs_per_min = 0.0;  // cs / minute
    std::int64_t cs = 0;
    friend bool operator==(const CsSample&, const CsSample&) = default;
};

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
