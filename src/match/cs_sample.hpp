#pragma once
// The CS figures a match produces: one point of a CS-per-minute history, and where a CS
// shown came from.

#include <cstdint>

namespace lanewatch {

// One point of a CS-per-minute history.
struct CsSample {
    double minute = 0.0;      // game time in minutes
    double cs_per_min = 0.0;  // cs / minute
    std::int64_t cs = 0;
    friend bool operator==(const CsSample&, const CsSample&) = default;
};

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

}  // namespace lanewatch
