#include "platform/self_exe.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>


#include <utility>
#include <vector>

namespace lanewatch::platform {

namespace {

// The codes callers tell apart become portable values; the rest keep Windows' own.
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

std::error_code last_error() { return from_windows(::GetLastError()); }

// A virus scanner opens a freshly written executable for a moment; a rename meeting that
// is retried for up to two seconds instead of failing the update.
bool move_file(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0) return true;
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || attempt == 20) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(100);
    }
}

}  // namespace

std::expected<std::filesystem::path, std::error_code> running_exe_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::unexpected(last_error());
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        if (buffer.size() >= 32768) return std::unexpected(std::make_error_code(std::errc::filename_too_long));
        buffer.resize(buffer.size() * 2);
    }
}

ExeFormat native_exe_format() { return ExeFormat::Pe; }
const char* os_word() { return "windows"; }
const char* exe_suffix() { return ".exe"; }

struct NewFile::Handle {
    std::filesystem::path path;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool keep = false;

    ~Handle() {
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
        if (!keep) ::DeleteFileW(path.c_str());
    }
};

std::expected<NewFile, std::error_code> NewFile::create(const std::filesystem::path& path) {
    // No sharing while it is written: nothing else may run or read a half-written file.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    auto handle = std::make_unique<Handle>();
    handle->path = path;
    handle->file = file;
    return NewFile(std::move(handle));
}

NewFile::NewFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

std::expected<void, std::error_code> NewFile::write(std::span<const char> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (::WriteFile(handle_->file, bytes.data(), chunk, &written, nullptr) == 0) {
            return std::unexpected(last_error());
        }
        bytes = bytes.subspan(written);
    }
    return {};
}

std::expected<void, std::error_code> NewFile::finish() {
    if (handle_->file == INVALID_HANDLE_VALUE) return {};
    HANDLE file = std::exchange(handle_->file, INVALID_HANDLE_VALUE);
    const bool flushed = ::FlushFileBuffers(file) != 0;
    const std::error_code flush_error = flushed ? std::error_code{} : last_error();
    const bool closed = ::CloseHandle(file) != 0;
    if (!flushed) return std::unexpected(flush_error);
    if (!closed) return std::unexpected(last_error());
    return {};
}

void NewFile::keep() noexcept { handle_->keep = true; }
const std::filesystem::path& NewFile::path() const noexcept { return handle_->path; }

std::expected<void, SwapFailure> swap_executable(const std::filesystem::path& exe,
                                                 const std::filesystem::path& replacement,
                                                 const std::filesystem::path& aside) {
    // A running image cannot be overwritten or deleted, but it can be renamed. A stale
    // aside file from an earlier update is replaced (it is not running any more, or the
    // rename fails and nothing has changed).
    if (!move_file(exe, aside, MOVEFILE_REPLACE_EXISTING)) {
        return std::unexpected(SwapFailure{last_error(), true, "moving the running executable aside"});
    }
    if (!move_file(replacement, exe, 0)) {
        const std::error_code error = last_error();
        const bool restored = move_file(aside, exe, 0);
        return std::unexpected(SwapFailure{error, restored, "moving the new executable into place"});
    }
    return {};
}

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
