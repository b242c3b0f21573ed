#pragma once
// Where the demo game client is at a given real time since it started: loading screen,
// running match (its clock faster than real time), the final state held for a moment,
// then no game; with looping, the next match follows.

#include <cstdint>

namespace lanewatch::demo {

struct ScheduleOptions {
    double loading_seconds = 5.0;   // real seconds of loading screen
    double speed = 10.0;            // game seconds per real second
    double length_seconds = 1800.0; // game time at the end of the match
    double start_seconds = 0.0;     // game time when the running match is first served
    double ended_seconds = 5.0;     // real seconds the final state is still served
    double no_game_seconds = 20.0;  // real seconds without a game before the next match
    bool loop = false;
};

enum class Stage : std::uint8_t { Loading, Running, Ended, NoGame };

struct Moment {
    Stage stage = Stage::Loading;
    double game_time = 0.0;       // for Loading, Running and Ended
    std::uint64_t match = 0;      // 0 for the first match, counting up with looping
    bool finished = false;        // no further match will come
};

Moment moment_at(const ScheduleOptions& options, double real_seconds);

const char* stage_name(Stage stage);

}  // namespace lanewatch::demo
