#include "platform/self_exe.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <source_location>
#include <string>
#include <utility>

#include "platform/posix/file_io.hpp"

namespace lanewatch::platform {

namespace {

// The failures name where they were raised, not these helpers.
Error file_error(int code, std::source_location where) {
    Error error = posix::os_error(code, where).error();
    if (code == EACCES || code == EPERM || code == EROFS) error.of_kind(FileFailure::PermissionDenied);
    return error;
}

std::unexpected<Error> failed(int code, std::source_location where = std::source_location::current()) {
    return std::unexpected(file_error(code, where));
}

// A swap's step that failed, the system's text below it.
std::unexpected<Error> step_failed(const char* step, int code,
                                   std::source_location where = std::source_location::current()) {
    const Error cause = file_error(code, where);
    Error error = Error(step, where).caused_by(cause);
    if (cause.is(FileFailure::PermissionDenied)) error.of_kind(FileFailure::PermissionDenied);
    return std::unexpected(std::move(error));
}

}  // namespace

Result<std::filesystem::path> running_exe_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return failed(ec.value());
    return path;
}

ExeFormat native_exe_format() { return ExeFormat::Elf; }
const char* os_word() { return "linux"; }
const char* exe_suffix() { return ""; }

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `path` still names the file open as `fd` (not a link, not another file).
bool names_file(const std::filesystem::path& path, int fd) {
    struct stat by_name{};
    struct stat held{};
    return ::lstat(path.c_str(), &by_name) == 0 && ::fstat(fd, &held) == 0 && same_file(by_name, held);
}

}  // namespace

// Two descriptors: `lock` is read-only and holds the flock from creation to the end, so the
// file stays held when writing has ended (`fd` is closed then: a file open for writing
// cannot be executed).
struct NewFile::Handle {
    std::filesystem::path path;
    int fd = -1;
    int lock = -1;
    bool keep = false;

    ~Handle() {
        if (fd >= 0) posix::file_calls().close(fd);
        // Only the file this run made: the name is checked while the lock is still held.
        if (!keep && lock >= 0 && names_file(path, lock)) ::unlink(path.c_str());
        if (lock >= 0) ::close(lock);
    }
};

Result<NewFile> NewFile::create_unique(const std::filesystem::path& dir, const std::string& stem) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto handle = std::make_unique<Handle>();
        handle->path = dir / unique_name(stem);
        // Owner only, and runnable: the new program is tried before it is swapped in.
        handle->fd = ::open(handle->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
        if (handle->fd < 0) {
            if (errno == EEXIST) continue;
            return failed(errno);
        }
        handle->lock = ::open(handle->path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (handle->lock < 0 || ::flock(handle->lock, LOCK_EX) != 0) {
            const int code = errno;
            ::unlink(handle->path.c_str());
            return failed(code);
        }
        // A clean-up may have taken the lock between the creation and ours, and removed the
        // file: then the name is no longer this file, and a new name is taken.
        struct stat written{};
        struct stat locked{};
        if (::fstat(handle->fd, &written) == 0 && ::fstat(handle->lock, &locked) == 0 && same_file(written, locked) &&
            names_file(handle->path, handle->lock)) {
            return NewFile(std::move(handle));
        }
        handle->keep = true;  // not ours to remove
    }
    return failed(EEXIST);
}

NewFile::NewFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

Result<void> NewFile::write(std::span<const char> bytes) {
    if (handle_->fd < 0) return failed(EBADF);
    while (!bytes.empty()) {
        const ssize_t n = posix::file_calls().write(handle_->fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> NewFile::finish() {
    if (handle_->fd < 0) return {};
    const int fd = std::exchange(handle_->fd, -1);
    const bool synced = posix::file_calls().fsync(fd) == 0;
    const int sync_error = synced ? 0 : errno;
    if (posix::file_calls().close(fd) != 0 && synced) return failed(errno);
    if (!synced) return failed(sync_error);
    return {};
}

Result<std::size_t> NewFile::read_at(std::uint64_t offset, std::span<char> buffer) const {
    while (true) {
        const ssize_t n = ::pread(handle_->lock, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return failed(errno);
    }
}

void NewFile::keep() noexcept { handle_->keep = true; }
const std::filesystem::path& NewFile::path() const noexcept { return handle_->path; }

bool remove_if_not_held(const std::filesystem::path& path) {
    // O_NOFOLLOW: a link (dangling or not) is never opened, so never removed; O_NONBLOCK: a
    // FIFO put there does not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    bool removed = false;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && names_file(path, fd)) {
        removed = ::unlink(path.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

Result<void> swap_executable(const std::filesystem::path& exe, NewFile& replacement, const std::filesystem::path&) {
    NewFile::Handle& held = replacement.handle();
    if (held.fd >= 0 || held.lock < 0) return step_failed("finishing the new executable", EBADF);
    struct stat old_stat{};
    if (::stat(exe.c_str(), &old_stat) != 0) return step_failed("reading the running executable's permissions", errno);
    const mode_t mode = (old_stat.st_mode & 0777) | S_IXUSR;
    if (::fchmod(held.lock, mode) != 0) return step_failed("making the new executable runnable", errno);
    // The name renamed must be the file written and checked; the lock keeps every clean-up
    // off it, so only a foreign hand could have changed it.
    if (!names_file(held.path, held.lock)) return step_failed("finding the new executable where it was written", ENOENT);
    // rename() replaces the name atomically: at every instant `exe` is either the old file
    // or the complete new one, and the running process keeps its open image.
    if (posix::file_calls().rename(held.path.c_str(), exe.c_str()) != 0) {
        return step_failed("moving the new executable into place", errno);
    }
    held.keep = true;
    // The swap is done either way; a folder that cannot be synced only risks the old name
    // coming back after a power cut.
    (void)posix::sync_directory(exe.parent_path());
    return {};
}

bool swap_leaves_aside_file() { return false; }

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

Utf8ConsoleOutput::Utf8ConsoleOutput() = default;
Utf8ConsoleOutput::~Utf8ConsoleOutput() = default;

}  // namespace lanewatch::platform
