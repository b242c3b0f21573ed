/*
 * Picks the CS that counts for a poll and extends two histories with it. update_cs_history chooses
 * between the screen reading and the API value, turns game time into minutes, then passes the
 * choice to the player's history; the opponent's takes its CS from the snapshot alone. A point is
 * added only when CS rises, so both histories stay strictly increasing in CS.
 */
#include "match/samples.hpp"

#include <cmath>
#include <limits>

#include "match/players.hpp"

namespace lanewatch {

namespace {

constexpr std::int64_t kBelowApi = 20;
constexpr std::int64_t kAboveApi = 30;
constexpr auto kMaxReadingAge = std::chrono::seconds(10);
// A later, lower CS undoes samples more than this far above it.
constexpr std::int64_t kTrimSlack = 15;

// Saturating so an extreme API value cannot overflow the window bounds.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    // The limit is moved to the other side of the comparison, because computing a + b first would
    // already overflow.
    if (b > 0 && a > hi - b) return hi;
    if (b < 0 && a < lo - b) return lo;
    return a + b;
}

// `minute` must not be zero; update_cs_history returns early at 0.5 and below.
CsSample sample(double minute, std::int64_t cs) {
    return CsSample{minute, static_cast<double>(cs) / minute, cs};
}

// With samples 80, 96, 100 and a current CS of 84, the limit is 99: 100 is removed, 96 stays, and
// 84 is not added because it is below 96.
void extend_player_history(std::vector<CsSample>& history, double& max_cs_per_min, double minute,
                           std::int64_t current) {
    while (!history.empty() && history.back().cs > add_saturating(current, kTrimSlack)) history.pop_back();
    if (history.empty() || current > history.back().cs) history.push_back(sample(minute, current));

    // Recomputed from the whole history, since the trimming above may have removed the sample that
    // held the best rate.
    double best = 0.0;
    for (const auto& s : history) {
        if (!std::isnan(s.cs_per_min) && s.cs_per_min > best) best = s.cs_per_min;
    }
    max_cs_per_min = best;
}

void extend_opponent_history(std::vector<CsSample>& history, const LiveState& live, double minute) {
    const LivePlayer* me = active_player(live);
    if (me == nullptr) return;
    const LivePlayer* opponent = lane_opponent(live, *me);
    if (opponent == nullptr) return;
    const std::int64_t c = opponent->creep_score;
    // A CS of 0 never opens the history, and a lower value is ignored rather than trimming earlier
    // points.
    if ((history.empty() && c > 0) || (!history.empty() && c > history.back().cs)) {
        history.push_back(sample(minute, c));
    }
}

}  // namespace

CsChoice choose_cs(std::int64_t api_cs, const std::optional<OcrReading>& ocr,
                   std::chrono::steady_clock::time_point now) {
    if (ocr) {
        // Whole seconds, truncated: 9.9 s still counts as 9.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - ocr->instant);
        const auto reading = static_cast<std::int64_t>(ocr->cs);
        if (age < kMaxReadingAge && add_saturating(api_cs, -kBelowApi) <= reading &&
            reading <= add_saturating(api_cs, kAboveApi)) {
            return {reading, CsSource::Ocr};
        }
    }
    return {api_cs, CsSource::Api};
}

void update_cs_history(std::vector<CsSample>& cs_history, std::vector<CsSample>& opponent_cs_history,
                       double& max_cs_per_min, const LiveState& live, const std::optional<OcrReading>& ocr,
                       std::chrono::steady_clock::time_point now) {
    const std::int64_t current = choose_cs(live.active_cs, ocr, now).cs;
    const double minute = live.game_time / 60.0;
    if (minute <= 0.5) return;  // nothing is recorded in the first 30 seconds

    extend_player_history(cs_history, max_cs_per_min, minute, current);
    extend_opponent_history(opponent_cs_history, live, minute);
}

}  // namespace lanewatch
