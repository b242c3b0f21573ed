#pragma once
// Files replaced all at once. The new content goes to a temporary file of its own beside the
// target, is flushed to the disk and renamed over the target, and the rename itself is made
// durable: a reader, a second writer or a crash sees the old file or the new one, never a part.
// A failure's message is the system's text alone: the caller, which knows what the file is
// for, names it.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch::platform {

// A new file under a unique name in the target's directory ("<target name>.<random>.tmp").
// It is created exclusively and never through a symbolic link, so no other program can have
// it open or have chosen where it points. Removed on destruction unless committed or kept.
// Errors carry the operating system's text.
class TempFile {
public:
    static Result<TempFile> create_beside(const std::filesystem::path& target);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::filesystem::path& path() const noexcept { return path_; }

    // Appends all of `bytes`.
    Result<void> write(std::string_view bytes);

    // Flushes the content to the disk, closes the file and renames it over `target`
    // (replacing a file or a symbolic link there, never writing through one), then makes the
    // rename survive a crash. On failure the temporary file is gone and `target` untouched.
    Result<void> commit(const std::filesystem::path& target);

    // Flushes and closes the file and leaves it in place under path(), for a caller that
    // moves it itself. It is the caller's from then on.
    Result<std::filesystem::path> keep();

private:
    TempFile(std::filesystem::path path, std::intptr_t handle) noexcept : path_(std::move(path)), handle_(handle) {}
    void discard() noexcept;

    std::filesystem::path path_;
    std::intptr_t handle_;  // file descriptor or HANDLE; kNoHandle once closed
    static constexpr std::intptr_t kNoHandle = -1;
};

// The whole of `bytes` as the new content of `target`, through a TempFile.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes);

// "<target name>.<16 random hex digits>.tmp" in the target's directory.
std::filesystem::path temp_name_beside(const std::filesystem::path& target);

}  // namespace lanewatch::platform
