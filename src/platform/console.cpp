/*
 * Runs a body between opening and restoring the console, keeping the body's result even when
 * restoring fails.
 */
#include "platform/console.hpp"

#include <cstdio>

namespace lanewatch::platform {

void restore_console(tui::Terminal& terminal) {
    if (auto restored = terminal.restore(); !restored) {
        std::fprintf(stderr, "failed to restore the terminal: %s\n", restored.error().message().c_str());
    }
}

Result<void> run_on_console(const std::function<Result<void>(tui::Terminal&)>& body) {
    auto terminal = open_console_terminal();
    if (!terminal) return std::unexpected(Error("failed to initialize terminal").caused_by(terminal.error()));
    Result<void> result = body(*terminal);
    // If `body` throws, this line is skipped and the terminal's destructor does the restoring.
    restore_console(*terminal);
    return result;
}

}  // namespace lanewatch::platform
