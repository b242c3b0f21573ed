#pragma once
// Starting another program once and reading what it prints, within a time limit: the
// updater asks a downloaded program for its version before it installs it.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "support/error.hpp"

namespace lanewatch::platform {

struct ProgramRun {
    std::string output;      // its standard output, at most the cap asked for
    bool timed_out = false;  // it was killed at the time limit
    bool exited = false;     // it ended by itself with `exit_code` (else: killed, or a signal)
    int exit_code = 0;
    int signal = 0;          // POSIX: the signal that ended it
};

// Runs `program` with `arguments` in `working_dir`, standard input and error on the null
// device, standard output read through a pipe (at most `max_output` bytes kept). At
// `limit` it is killed and waited for. Fails only when it cannot be started, with the system's
// text alone: the caller names the program.
Result<ProgramRun> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& working_dir, std::chrono::milliseconds limit,
                               std::size_t max_output = 4096);

}  // namespace lanewatch::platform
