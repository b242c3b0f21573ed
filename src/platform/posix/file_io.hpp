#pragma once
// What the POSIX bodies of the file facilities share: the system's text for an errno value,
// a write that goes on until every byte is in, the sync that makes a folder's new or renamed
// entry survive a crash, and the table of the system calls that can fail on a full or failing
// disk.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <source_location>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch::platform::posix {

// The calls through which the file facilities write, sync, cut back, rename and close. A test
// replaces an entry (as SQLite's I/O layer lets its tests do) to make that step fail, or half
// succeed, and checks that nothing is damaged; the program never changes them. Not for use
// while another thread writes files.
struct FileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t size);
    int (*rename)(const char* from, const char* to);
    int (*close)(int fd);
};
FileCalls& file_calls();
// The C library's calls, for a test to put back.
FileCalls system_file_calls();

// The system's text for `code` as an error raised at `where`.
std::unexpected<Error> os_error(int code, std::source_location where = std::source_location::current());

// All of `bytes` at the descriptor's position (its end, for O_APPEND). A regular file takes
// them in one write unless the disk is full or a signal cuts it short; the rest follows at once.
Result<void> write_all(int fd, std::string_view bytes);

// Syncs `dir` ("." when empty). Some file systems cannot sync a folder (EINVAL); there is
// nothing more to do on those, and that is no error.
Result<void> sync_directory(const std::filesystem::path& dir);

// Creates `dir` and the folders above it that are missing, syncing the folder above each new
// one, so none of them is lost in a crash.
Result<void> create_directories_synced(const std::filesystem::path& dir);

// "a named pipe", "a device", "a folder", "a socket", "not a file" for a st_mode that is not a
// regular file's.
const char* file_type_name(mode_t mode);

}  // namespace lanewatch::platform::posix
