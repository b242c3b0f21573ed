#pragma once
// The platform console as a terminal backend, and a terminal opened on it.

#include <functional>
#include <memory>

#include "support/error.hpp"
#include "tui/terminal.hpp"

namespace lanewatch::platform {

// The console of this process (POSIX: the controlling terminal on stdin/stdout).
std::unique_ptr<tui::Backend> make_console_backend();

// The colours this process's console shows. POSIX: by TERM and COLORTERM. Windows: 24-bit,
// which every console that takes VT sequences shows; under wine, whatever the terminal below
// it shows, since the sequences pass through to it.
tui::ColourDepth console_colour_depth();

// Enters raw mode and the alternate screen, hides the cursor and registers a crash-hook
// restore action that undoes all three; the returned terminal restores on restore() or
// destruction and unregisters the action.
Result<tui::Terminal> open_console_terminal();

// Restores the console under `terminal`. A failure is told on stderr: the screen that could
// show it is the one being left.
void restore_console(tui::Terminal& terminal);

// Opens the console terminal, runs `body` on it and restores the console however `body` ends;
// what `body` returns.
Result<void> run_on_console(const std::function<Result<void>(tui::Terminal&)>& body);

}  // namespace lanewatch::platform
