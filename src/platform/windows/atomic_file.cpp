#include "platform/atomic_file.hpp"

#include <windows.h>

#include <utility>

#include "platform/windows/file_io.hpp"

namespace lanewatch::platform {

using windows::file_calls;
using windows::os_error;

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Flushes and closes; the handle is gone either way.
Result<void> flush_and_close(std::intptr_t& handle) {
    const HANDLE file = as_handle(std::exchange(handle, -1));
    DWORD code = file_calls().flush(file) ? ERROR_SUCCESS : GetLastError();
    if (!file_calls().close(file) && code == ERROR_SUCCESS) code = GetLastError();
    if (code != ERROR_SUCCESS) return os_error(code);
    return {};
}

// Another program can hold the target open for a moment (a reader, a virus scanner looking at
// the new file, a second instance replacing it at the same time): Windows refuses to replace
// an open file, so the move is tried again for up to about a second before that is reported.
constexpr int kMoveAttempts = 20;

bool held_open(DWORD code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

bool names_a_directory(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

Result<TempFile> TempFile::create_beside(const std::filesystem::path& target) {
    // CREATE_NEW fails on any existing entry, a symbolic link included, so nothing planted is
    // opened. A clash with a name of 64 random bits means someone planted it; try a few more.
    DWORD code = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 16 && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS); ++attempt) {
        std::filesystem::path candidate = temp_name_beside(target);
        const HANDLE file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return TempFile(std::move(candidate), reinterpret_cast<std::intptr_t>(file));
        code = GetLastError();
    }
    return os_error(code);
}

Result<void> TempFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!file_calls().write(as_handle(handle_), bytes.data(), chunk, &written, nullptr)) return os_error(GetLastError());
        bytes.remove_prefix(written);
    }
    return {};
}

Result<void> TempFile::commit(const std::filesystem::path& target) {
    if (auto closed = flush_and_close(handle_); !closed) {
        discard();
        return closed;
    }
    // WRITE_THROUGH: the call returns once the move is on the disk.
    for (int attempt = 1;; ++attempt) {
        if (file_calls().move(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
        const DWORD code = GetLastError();
        if (attempt == kMoveAttempts || !held_open(code) || names_a_directory(target)) {
            discard();
            return os_error(code);
        }
        Sleep(attempt < 5 ? 10 * attempt : 50);
    }
    path_.clear();
    return {};
}

Result<std::filesystem::path> TempFile::keep() {
    if (auto closed = flush_and_close(handle_); !closed) {
        discard();
        return std::unexpected(std::move(closed.error()));
    }
    return std::exchange(path_, {});
}

void TempFile::discard() noexcept {
    if (handle_ != kNoHandle) CloseHandle(as_handle(std::exchange(handle_, kNoHandle)));
    if (!path_.empty()) {
        DeleteFileW(path_.c_str());
        path_.clear();
    }
}

}  // namespace lanewatch::platform
