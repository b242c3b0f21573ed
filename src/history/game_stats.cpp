/*
 * Reduces a record to the figures that comparisons between matches need, without copying its texts
 * or curve, and supplies the median for lists of such figures.
 */
#include "history/game_stats.hpp"

#include <algorithm>

namespace lanewatch::history {

GameStats game_stats(const Record& record) {
    GameStats stats;
    stats.champion = record.champion;
    stats.role = record.role;
    stats.game_mode = record.game_mode;
    stats.opponent = record.opponent_champion;
    stats.result = record.result;
    stats.cs_per_min = record.cs_per_min;
    stats.cs_at_10 = record.cs_at_10;
    stats.cs_at_15 = record.cs_at_15;
    stats.max_at_10 = record.max_at_10;
    stats.api_cs_at_10 = record.api_cs_at_10;
    stats.opponent_api_cs_at_10 = record.opponent_cs_at_10;
    // From seconds to minutes, the curve's unit: 150 s becomes 2.5.
    if (record.watched_from_s) stats.watched_from_minute = *record.watched_from_s / 60.0;
    stats.curve = record.curve;
    return stats;
}

std::optional<double> median(std::span<double> values) {
    if (values.empty()) return std::nullopt;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // A partial sort is enough: it puts the middle value in place with nothing larger before it.
    // For 4, 1, 3, 2 the middle is 3, the largest before it 2, the median 2.5.
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) return *middle;
    // The lower middle value is the largest of those before the middle.
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + *middle) / 2.0;
}

}  // namespace lanewatch::history
