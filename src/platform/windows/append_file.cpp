#include "platform/append_file.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/windows/system_text.hpp"

namespace lanewatch::platform {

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

Result<AppendFile> AppendFile::open_locked(const std::filesystem::path& path) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the end as it is then.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return os_error(GetLastError());
    // NTFS journals the new file's entry itself: nothing to remember about creating it.
    AppendFile out(reinterpret_cast<std::intptr_t>(file), {});
    OVERLAPPED where{};
    where.Offset = kLockOffsetLow;
    where.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where)) return os_error(GetLastError());
    if (GetFileType(file) != FILE_TYPE_DISK) return os_error(ERROR_INVALID_FUNCTION);
    return out;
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
    while (!bytes.empty()) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD n = 0;
        if (!WriteFile(as_handle(handle_), bytes.data(), want, &n, nullptr)) return os_error(GetLastError());
        bytes.remove_prefix(n);
    }
    if (!FlushFileBuffers(as_handle(handle_))) return os_error(GetLastError());
    return {};
}

void set_stdout_binary() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace lanewatch::platform
