#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace lanewatch::platform {

namespace {

std::unexpected<Error> os_error(int code, std::source_location where = std::source_location::current()) {
    return fail(std::generic_category().message(code), where);
}

// Makes a rename in `dir` survive a crash. Some file systems cannot sync a directory (EINVAL);
// there is nothing more to do on those.
Result<void> sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    const int synced = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (synced != 0 && code != EINVAL) return os_error(code);
    return {};
}

// Flushes and closes; the descriptor is gone either way.
Result<void> sync_and_close(std::intptr_t& handle) {
    const int fd = static_cast<int>(std::exchange(handle, -1));
    int code = ::fsync(fd) == 0 ? 0 : errno;
    // A full disk or an I/O error may only show up when the file is closed.
    if (::close(fd) != 0 && code == 0) code = errno;
    if (code != 0) return os_error(code);
    return {};
}

}  // namespace

Result<TempFile> TempFile::create_beside(const std::filesystem::path& target) {
    // A clash with a name of 64 random bits means someone planted it; try a few more.
    int code = EEXIST;
    for (int attempt = 0; attempt < 16 && code == EEXIST; ++attempt) {
        std::filesystem::path candidate = temp_name_beside(target);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return TempFile(std::move(candidate), fd);
        code = errno;
    }
    return os_error(code);
}

Result<void> TempFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> TempFile::commit(const std::filesystem::path& target) {
    if (auto closed = sync_and_close(handle_); !closed) {
        discard();
        return closed;
    }
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        const int code = errno;
        discard();
        return os_error(code);
    }
    path_.clear();
    return sync_directory(target.parent_path());
}

Result<std::filesystem::path> TempFile::keep() {
    if (auto closed = sync_and_close(handle_); !closed) {
        discard();
        return std::unexpected(std::move(closed.error()));
    }
    return std::exchange(path_, {});
}

void TempFile::discard() noexcept {
    if (handle_ != kNoHandle) ::close(static_cast<int>(std::exchange(handle_, kNoHandle)));
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
}

}  // namespace lanewatch::platform
