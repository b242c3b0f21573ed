#pragma once
// A file that only ever grows, shared by several processes: records are added at its end,
// whole, by one holder of an exclusive lock at a time, and are on the disk when append()
// returns. Nothing already in the file is ever moved, truncated or rewritten; an append that
// fails takes back what it wrote.
// A failure's message is the system's text alone: the caller, which knows what the file is
// for, names it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/error.hpp"

namespace lanewatch::platform {

class AppendFile {
public:
    // Opens `path` for reading and appending, creating it (and the folders above it, made
    // durable) when missing, and waits up to `lock_wait` for the exclusive lock that every
    // AppendFile of the same file takes. Nothing when another holder kept the lock all that
    // time. The lock is held until the object is gone. Only a regular file is opened: anything
    // else is refused with what it is ("not a regular file but a named pipe"). Other errors
    // carry the operating system's text.
    static Result<std::optional<AppendFile>> open_locked(const std::filesystem::path& path,
                                                          std::chrono::milliseconds lock_wait);

    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    ~AppendFile();

    Result<std::uint64_t> size() const;

    // Up to `count` bytes from `offset` (fewer at the end of the file).
    Result<std::string> read_at(std::uint64_t offset, std::size_t count) const;

    // Adds `bytes` at the end of the file in one write and flushes the file to the disk (and,
    // for a file this object created, its entry in the folder). When the write or the flush
    // fails (a full disk), the file is cut back to its size before, so no torn bytes stay.
    Result<void> append(std::string_view bytes);

private:
    AppendFile(std::intptr_t handle, std::filesystem::path created) noexcept
        : handle_(handle), created_(std::move(created)) {}
    void close() noexcept;

    std::intptr_t handle_;  // file descriptor or HANDLE; kNoHandle once closed
    std::filesystem::path created_;  // the file's path when opening created it, else empty
    static constexpr std::intptr_t kNoHandle = -1;
};

// Opens `path` for reading when it is a regular file (or a link to one), without blocking on
// whatever else it may be; nullptr when there is no such file. Anything else is refused as
// open_locked refuses it.
Result<std::FILE*> open_regular_file(const std::filesystem::path& path);

// Standard output passes bytes through unchanged (no "\n" to "\r\n" on Windows).
void set_stdout_binary();

}  // namespace lanewatch::platform
