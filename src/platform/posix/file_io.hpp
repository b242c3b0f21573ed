#pragma once
// What the POSIX bodies of the file facilities share: the system's text for an errno value,
// a write that goes on until every byte is in, and the sync that makes a folder's new or
// renamed entry survive a crash.

#include <filesystem>
#include <source_location>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch::platform::posix {

// The system's text for `code` as an error raised at `where`.
std::unexpected<Error> os_error(int code, std::source_location where = std::source_location::current());

// All of `bytes` at the descriptor's position (its end, for O_APPEND). A regular file takes
// them in one write unless the disk is full or a signal cuts it short; the rest follows at once.
Result<void> write_all(int fd, std::string_view bytes);

// Syncs `dir` ("." when empty). Some file systems cannot sync a folder (EINVAL); there is
// nothing more to do on those, and that is no error.
Result<void> sync_directory(const std::filesystem::path& dir);

}  // namespace lanewatch::platform::posix
