#pragma once
// The normal mode: takes over the console, starts the workers and runs the event loop
// until "q" (success) or a terminal failure (error).

#include "config/settings.hpp"
#include "support/error.hpp"

namespace lanewatch {

Result<void> run_app(Settings settings);

}  // namespace lanewatch
