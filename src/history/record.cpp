/*
 * Converts the two record fields that are stored as text but compared as values: the match result,
 * to and from its key, and the UTC time, to seconds since 1970. Text that does not fit exactly
 * gives nothing, leaving the caller to decide what that means.
 */
#include "history/record.hpp"

#include <chrono>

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
    return std::nullopt;
}

std::optional<std::int64_t> parse_utc_timestamp(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SSZ", read by hand: every record's start is read on every reading.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    // Gives -1 when a character is no digit, which the range checks below then reject.
    const auto number = [&](std::size_t at, std::size_t digits) -> int {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2), h = number(11, 2), mi = number(14, 2),
              s = number(17, 2);
    // Second 60 is let through for leap seconds and counts as the next minute's start: 17:43:60
    // equals 17:44:00.
    if (y < 0 || mo < 1 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return std::nullopt;
    const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    // Catches what the ranges above leave open, such as month 13 or 30 February.
    if (!day.ok()) return std::nullopt;
    const auto when = std::chrono::sys_days{day} + std::chrono::hours{h} + std::chrono::minutes{mi} +
                      std::chrono::seconds{s};
    return when.time_since_epoch().count();
}

}  // namespace lanewatch::history
