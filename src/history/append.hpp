#pragma once
// Adding a record to history.jsonl without losing what is there: under the file's lock, a
// file that is not a match history is left as it is; a last line cut short gets its "\n"
// first, so the new record starts a line of its own; the record goes in with one write and
// is on the disk before this returns.

#include <filesystem>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch::history {

// `line` is one record's line, "\n" included. Creates the file and its folder when missing.
// Errors say why nothing was written (e.g. "…/history.jsonl is not a match history").
Result<void> append_line(const std::filesystem::path& path, std::string_view line);

}  // namespace lanewatch::history
