/*
 * Translates match results to the file's words and back. Both functions must hold the same pairs,
 * or a written result would not read back.
 */
#include "history/record.hpp"

namespace lanewatch::history {

const char* result_key(MatchResult result) {
    switch (result) {
        case MatchResult::Win: return "win";
        case MatchResult::Loss: return "loss";
        case MatchResult::Unknown: return "unknown";
        case MatchResult::Unfinished: return "unfinished";
    }
    return "unknown";
}

std::optional<MatchResult> result_from_key(std::string_view key) {
    if (key == "win") return MatchResult::Win;
    if (key == "loss") return MatchResult::Loss;
    if (key == "unknown") return MatchResult::Unknown;
    if (key == "unfinished") return MatchResult::Unfinished;
    // The match is exact, case included; the caller decides what an unlisted word means.
    return std::nullopt;
}

}  // namespace lanewatch::history
