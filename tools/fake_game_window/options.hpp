#pragma once
// The fake game window's command line, the same on every system but for --class, which only
// X11 windows have: [--value N] [--count-up] [--value-file PATH] [--title TEXT] [--class TEXT].

#include <cstdint>
#include <expected>
#include <string>

namespace lanewatch::fake_game {

struct WindowOptions {
    std::uint32_t value = 57;
    bool count_up = false;
    std::string value_file;  // empty: none
    std::string title = "League of Legends (TM) Client";
    std::string klass = "League of Legends";
    friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

// The options, or the usage line ("usage: …\n") for an unknown option or one without its value.
std::expected<WindowOptions, std::string> parse_window_options(int argc, char** argv, bool with_class);

}  // namespace lanewatch::fake_game
