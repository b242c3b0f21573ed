#include "platform/append_file.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/windows/file_io.hpp"

namespace lanewatch::platform {

using windows::file_calls;
using windows::os_error;

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Windows locks are mandatory: a lock over the content would refuse a reader (the history
// view) its read for as long as a write lasts. Every writer locks this one byte far past any
// content instead, which excludes writers only.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFF0;

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return where;
}

}  // namespace

Result<std::optional<AppendFile>> AppendFile::open_locked(const std::filesystem::path& path,
                                                          std::chrono::milliseconds lock_wait) {
    // NTFS journals new folders' entries itself: nothing to sync for them.
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    if (made) return fail(made.message());
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end as it is then.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return os_error(GetLastError());
    // NTFS journals the new file's entry itself: nothing to remember about creating it.
    AppendFile out(reinterpret_cast<std::intptr_t>(file), {});
    if (GetFileType(file) != FILE_TYPE_DISK) return fail("not a regular file but a device or a pipe");
    // Tried without blocking, so the wait is bounded.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(lock_wait.count());
    DWORD pause = 5;
    for (;;) {
        OVERLAPPED where{};
        where.Offset = kLockOffsetLow;
        where.OffsetHigh = kLockOffsetHigh;
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) break;
        const DWORD code = GetLastError();
        if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) return os_error(code);
        if (GetTickCount64() >= deadline) return std::optional<AppendFile>();
        Sleep(pause);
        pause = std::min<DWORD>(pause * 2, 50);
    }
    return std::optional<AppendFile>(std::move(out));
}

void AppendFile::close() noexcept {
    // Closing the handle releases its lock.
    if (handle_ != kNoHandle) CloseHandle(as_handle(std::exchange(handle_, kNoHandle)));
}

Result<std::uint64_t> AppendFile::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(as_handle(handle_), &size)) return os_error(GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

Result<std::string> AppendFile::read_at(std::uint64_t offset, std::size_t count) const {
    std::string out(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        OVERLAPPED where = at(offset + got);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 20));
        DWORD n = 0;
        if (!ReadFile(as_handle(handle_), out.data() + got, want, &n, &where)) {
            const DWORD code = GetLastError();
            if (code == ERROR_HANDLE_EOF) break;
            return os_error(code);
        }
        if (n == 0) break;
        got += n;
    }
    out.resize(got);
    return out;
}

Result<void> AppendFile::append(std::string_view bytes) {
    auto before = size();
    if (!before) return std::unexpected(std::move(before.error()));
    // What a failed write or flush left behind goes again; every writer holds the lock, so the
    // end of the file is still ours. The append handle may not shorten the file: a second
    // handle on the same file, with write access, does.
    const auto cut_back = [&](DWORD code) -> Result<void> {
        Error failure = os_error(code).error();
        const HANDLE writer = ReOpenFile(as_handle(handle_), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(*before);
        // The flush after the cut is only a try: after a failed flush, another may fail as well.
        const bool cut = writer != INVALID_HANDLE_VALUE &&
                         file_calls().set_information(writer, FileEndOfFileInfo, &end, sizeof end);
        if (cut) {
            file_calls().flush(writer);
        } else {
            failure.caused_by("and the bytes written could not be taken back: " +
                              os_error(GetLastError()).error().message());
        }
        if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
        return std::unexpected(std::move(failure));
    };
    while (!bytes.empty()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD n = 0;
        if (!file_calls().write(as_handle(handle_), bytes.data(), want, &n, nullptr)) return cut_back(GetLastError());
        bytes.remove_prefix(n);
    }
    if (!file_calls().flush(as_handle(handle_))) return cut_back(GetLastError());
    return {};
}

Result<std::FILE*> open_regular_file(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return nullptr;
        return os_error(code);
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return fail("not a regular file but a device or a pipe");
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return fail("cannot open the file for reading");
    }
    std::FILE* stream = _fdopen(fd, "rb");
    if (stream == nullptr) {
        _close(fd);
        return fail("cannot open the file for reading");
    }
    return stream;
}

void set_stdout_binary() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace lanewatch::platform
