#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/file_io.hpp"

namespace lanewatch::platform {

namespace {

using posix::os_error;

// Flushes and closes; the descriptor is gone either way.
Result<void> sync_and_close(std::intptr_t& handle) {
    const int fd = static_cast<int>(std::exchange(handle, -1));
    int code = posix::file_calls().fsync(fd) == 0 ? 0 : errno;
    // A full disk or an I/O error may only show up when the file is closed.
    if (posix::file_calls().close(fd) != 0 && code == 0) code = errno;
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

Result<void> TempFile::write(std::string_view bytes) { return posix::write_all(static_cast<int>(handle_), bytes); }

Result<void> TempFile::commit(const std::filesystem::path& target) {
    if (auto closed = sync_and_close(handle_); !closed) {
        discard();
        return closed;
    }
    if (posix::file_calls().rename(path_.c_str(), target.c_str()) != 0) {
        const int code = errno;
        discard();
        return os_error(code);
    }
    path_.clear();
    // The rename survives a crash only once the folder is synced.
    return posix::sync_directory(target.parent_path());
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
