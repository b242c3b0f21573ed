#include "history/record.hpp"

#include <chrono>
#include <cstdio>
#include <string>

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
    if (text.size() != 20) return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 || z != 'Z') {
        return std::nullopt;
    }
    const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                          std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return std::nullopt;
    const auto when = std::chrono::sys_days{day} + std::chrono::hours{h} + std::chrono::minutes{mi} +
                      std::chrono::seconds{s};
    return when.time_since_epoch().count();
}

}  // namespace lanewatch::history
