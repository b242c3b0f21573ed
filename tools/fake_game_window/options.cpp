/*
 * Walks the arguments once from left to right, overwriting the defaults of a WindowOptions, and
 * gives up with the usage line at the first argument it cannot place.
 */
#include "options.hpp"

#include <cstdlib>

namespace lanewatch::fake_game {

std::expected<WindowOptions, std::string> parse_window_options(int argc, char** argv, bool with_class) {
    WindowOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // As the last argument, --value fails the bound test and falls through to the usage line.
        // ++i steps over the number, so it is not read as an option.
        if (arg == "--value" && i + 1 < argc) {
            options.value = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--count-up") {
            options.count_up = true;
        } else if (arg == "--value-file" && i + 1 < argc) {
            options.value_file = argv[++i];
        } else if (arg == "--title" && i + 1 < argc) {
            options.title = argv[++i];
        } else if (with_class && arg == "--class" && i + 1 < argc) {
            options.klass = argv[++i];
        } else {
            return std::unexpected(std::string("usage: lanewatch-fake-game-window [--value N] [--count-up] "
                                               "[--value-file PATH] [--title TEXT]") +
                                   (with_class ? " [--class TEXT]" : "") + "\n");
        }
    }
    return options;
}

}  // namespace lanewatch::fake_game
