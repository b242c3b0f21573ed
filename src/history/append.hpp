#pragma once
// Adding a record to history.jsonl without losing what is there: under the file's lock, a
// file that is not a match history is left as it is; a last line cut short gets its "\n"
// first, so the new record starts a line of its own; the record goes in with one write and
// is on the disk before this returns, or (a full disk) is taken back whole.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch::history {

// Another lanewatch holds the lock for one write and sync: well under a second. Waiting
// longer than this means it is stuck (stopped, or on a hung disk), and the caller says so.
inline constexpr std::chrono::milliseconds kLockWait{3000};

enum class AppendOutcome : std::uint8_t {
    Written,
    Busy,  // another lanewatch held the lock for all of the wait: nothing written, try again
};

// `line` is one record's line, "\n" included. Creates the file and its folders when missing.
// Errors say why nothing was written (e.g. "…/history.jsonl is not a match history").
Result<AppendOutcome> append_line(const std::filesystem::path& path, std::string_view line,
                                  std::chrono::milliseconds lock_wait = kLockWait);

}  // namespace lanewatch::history
