/*
 * Maps elapsed real time to a stage and a game time by taking each stage's duration off in turn
 * until the remainder falls inside one. It keeps no state, so callers may ask from different
 * threads and in any order. With looping, whole cycles are removed first and their count becomes
 * the match number.
 */
#include "schedule.hpp"

#include <algorithm>
#include <cmath>

namespace lanewatch::demo {

Moment moment_at(const ScheduleOptions& options, double real_seconds) {
    // A start beyond the match length leaves a running time of zero, so loading passes straight to
    // Ended.
    const double start = std::clamp(options.start_seconds, 0.0, options.length_seconds);
    const double running = (options.length_seconds - start) / options.speed;
    const double cycle = options.loading_seconds + running + options.ended_seconds + options.no_game_seconds;
    Moment moment;
    double t = std::max(0.0, real_seconds);
    if (options.loop && cycle > 0.0) {
        const double index = std::floor(t / cycle);
        moment.match = static_cast<std::uint64_t>(index);
        t -= index * cycle;
    }
    if (t < options.loading_seconds) {
        moment.stage = Stage::Loading;
        // The factor keeps the value below 1, which DemoMatch::answer treats as the loading
        // screen. A loading time of zero never reaches this division.
        moment.game_time = 0.9 * t / options.loading_seconds;  // the clock starts only in game
        return moment;
    }
    t -= options.loading_seconds;
    if (t < running) {
        moment.stage = Stage::Running;
        moment.game_time = start + t * options.speed;
        return moment;
    }
    t -= running;
    if (t < options.ended_seconds) {
        moment.stage = Stage::Ended;
        moment.game_time = options.length_seconds;
        return moment;
    }
    t -= options.ended_seconds;
    moment.stage = Stage::NoGame;
    moment.finished = !options.loop && t >= options.no_game_seconds;
    return moment;
}

const char* stage_name(Stage stage) {
    switch (stage) {
        case Stage::Loading: return "loading";
        case Stage::Running: return "running";
        case Stage::Ended: return "ended";
        case Stage::NoGame: return "no game";
    }
    return "?";
}

}  // namespace lanewatch::demo
