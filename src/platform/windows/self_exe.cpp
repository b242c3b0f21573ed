#include "platform/self_exe.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <source_location>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/windows/file_io.hpp"

namespace lanewatch::platform {

namespace {

// The codes that have a portable name are worded as on POSIX; the rest keep Windows' own text.
std::error_code from_windows(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        default:
            return {static_cast<int>(code), std::system_category()};
    }
}

// The failures name where they were raised, not these helpers.
Error file_error(DWORD code, std::source_location where) {
    Error error(from_windows(code).message(), where);
    if (from_windows(code) == std::errc::permission_denied) error.of_kind(FileFailure::PermissionDenied);
    return error;
}

std::unexpected<Error> failed(DWORD code, std::source_location where = std::source_location::current()) {
    return std::unexpected(file_error(code, where));
}
std::unexpected<Error> last_failed(std::source_location where = std::source_location::current()) {
    return failed(::GetLastError(), where);
}
// A failure of our own finding, worded as the system words it.
std::unexpected<Error> failed(std::errc code, std::source_location where = std::source_location::current()) {
    return std::unexpected(Error(std::make_error_code(code).message(), where));
}

// A swap's step that failed, the system's text below it.
Error step_error(const char* step, DWORD code, std::source_location where = std::source_location::current()) {
    const Error cause = file_error(code, where);
    Error error = Error(step, where).caused_by(cause);
    if (cause.is(FileFailure::PermissionDenied)) error.of_kind(FileFailure::PermissionDenied);
    return error;
}

// A virus scanner opens a freshly written executable for a moment; a rename meeting that
// is retried for up to two seconds instead of failing the update.
bool move_file(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
    for (int attempt = 0;; ++attempt) {
        if (windows::file_calls().move(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0) return true;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || attempt == 20) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(100);
    }
}

}  // namespace

Result<std::filesystem::path> running_exe_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return last_failed();
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        if (buffer.size() >= 32768) return failed(std::errc::filename_too_long);
        buffer.resize(buffer.size() * 2);
    }
}

ExeFormat native_exe_format() { return ExeFormat::Pe; }
const char* os_word() { return "windows"; }
const char* exe_suffix() { return ".exe"; }

namespace {

struct FileId {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId&) const = default;
};

bool file_id(HANDLE file, FileId& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) == 0) return false;
    id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool sharing_conflict(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Renames the file open as `file` (with delete access) to `to`: the very file held moves,
// whatever its name meanwhile.
bool rename_by_handle(HANDLE file, const std::filesystem::path& to) {
    const std::wstring target = to.wstring();
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.data(), target.size() * sizeof(wchar_t));
    return windows::file_calls().set_information(file, FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

bool delete_by_handle(HANDLE file) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof(info)) != 0;
}

}  // namespace

// Written through `writer` (no sharing at all); after finish() held through `held`: read
// and delete access, shared for reading only. Without delete sharing nothing else can open
// it to write, rename or delete it, and what already has it open for reading and execution
// (its own --version run) does not stand in the way of the rename through this handle.
struct NewFile::Handle {
    std::filesystem::path path;
    HANDLE writer = INVALID_HANDLE_VALUE;
    HANDLE held = INVALID_HANDLE_VALUE;
    FileId id;
    bool keep = false;

    ~Handle() {
        if (writer != INVALID_HANDLE_VALUE) {
            ::CloseHandle(writer);
            if (!keep) ::DeleteFileW(path.c_str());
        }
        if (held != INVALID_HANDLE_VALUE) {
            if (!keep) delete_by_handle(held);
            ::CloseHandle(held);
        }
    }
};

Result<NewFile> NewFile::create_unique(const std::filesystem::path& dir, const std::string& stem) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string name = unique_name(stem);
        std::filesystem::path path = dir / std::filesystem::path(std::u8string(name.begin(), name.end()));
        // No sharing while it is written: nothing else may run or read a half-written file.
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return failed(error);
        }
        auto handle = std::make_unique<Handle>();
        handle->path = std::move(path);
        handle->writer = file;
        if (!file_id(file, handle->id)) return last_failed();
        return NewFile(std::move(handle));
    }
    return failed(ERROR_FILE_EXISTS);
}

NewFile::NewFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

Result<void> NewFile::write(std::span<const char> bytes) {
    if (handle_->writer == INVALID_HANDLE_VALUE) return failed(std::errc::bad_file_descriptor);
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (windows::file_calls().write(handle_->writer, bytes.data(), chunk, &written, nullptr) == 0) return last_failed();
        bytes = bytes.subspan(written);
    }
    return {};
}

Result<void> NewFile::finish() {
    Handle& h = *handle_;
    if (h.writer == INVALID_HANDLE_VALUE) return {};
    HANDLE file = std::exchange(h.writer, INVALID_HANDLE_VALUE);
    const bool flushed = windows::file_calls().flush(file) != 0;
    const DWORD flush_error = flushed ? ERROR_SUCCESS : ::GetLastError();
    const bool closed = windows::file_calls().close(file) != 0;
    const DWORD close_error = closed ? ERROR_SUCCESS : ::GetLastError();
    // A virus scanner opens a freshly written file for a moment (sharing reading and
    // writing, not deletion); the file is taken back once it lets go, for up to two
    // seconds, and from then on nothing can keep it from being moved.
    for (int attempt = 0;; ++attempt) {
        h.held = ::CreateFileW(h.path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h.held != INVALID_HANDLE_VALUE) break;
        const DWORD error = ::GetLastError();
        if (!sharing_conflict(error) || attempt == 20) {
            ::DeleteFileW(h.path.c_str());
            return failed(error);
        }
        ::Sleep(100);
    }
    FileId now;
    if (!file_id(h.held, now) || !(now == h.id)) {
        ::CloseHandle(std::exchange(h.held, INVALID_HANDLE_VALUE));
        return failed(ERROR_FILE_NOT_FOUND);
    }
    if (!flushed) return failed(flush_error);
    if (!closed) return failed(close_error);
    return {};
}

Result<std::size_t> NewFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
    if (handle_->held == INVALID_HANDLE_VALUE) return failed(std::errc::bad_file_descriptor);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = buffer.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(buffer.size());
    DWORD got = 0;
    if (::ReadFile(handle_->held, buffer.data(), want, &got, &at) == 0) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) return 0;
        return failed(error);
    }
    return static_cast<std::size_t>(got);
}

void NewFile::keep() noexcept { handle_->keep = true; }
const std::filesystem::path& NewFile::path() const noexcept { return handle_->path; }

bool remove_if_not_held(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return false;
    // A live run holds its files without delete sharing: the deletion fails for those.
    return ::DeleteFileW(path.c_str()) != 0;
}

Result<void> swap_executable(const std::filesystem::path& exe, NewFile& replacement, const std::filesystem::path& aside) {
    NewFile::Handle& h = replacement.handle();
    if (h.held == INVALID_HANDLE_VALUE) {
        return std::unexpected(Error("finishing the new executable").caused_by(failed(std::errc::bad_file_descriptor).error()));
    }
    // The held handle has delete access and shares no deletion, so the rename of the new file
    // below cannot meet a sharing conflict: the running file is moved aside only now, and
    // the path is without a program for the moment between two renames.
    if (!move_file(exe, aside, MOVEFILE_REPLACE_EXISTING)) {
        return std::unexpected(step_error("moving the running executable aside", ::GetLastError()));
    }
    if (!rename_by_handle(h.held, exe)) {
        Error error = step_error("moving the new executable into place", ::GetLastError());
        if (!move_file(aside, exe, 0)) error.of_kind(FileFailure::OriginalAside);
        return std::unexpected(std::move(error));
    }
    h.keep = true;
    // Installed: nothing is left to guard, and the program must be free to be opened.
    ::CloseHandle(std::exchange(h.held, INVALID_HANDLE_VALUE));
    return {};
}

bool swap_leaves_aside_file() { return true; }

bool stdout_is_terminal() {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    return out != INVALID_HANDLE_VALUE && out != nullptr && ::GetConsoleMode(out, &mode) != 0;
}

}  // namespace lanewatch::platform

namespace lanewatch::platform {

Utf8ConsoleOutput::Utf8ConsoleOutput() {
    const UINT current = ::GetConsoleOutputCP();  // 0 without a console
    if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8) != 0) previous_ = current;
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() {
    if (previous_ != 0) ::SetConsoleOutputCP(previous_);
}

}  // namespace lanewatch::platform
