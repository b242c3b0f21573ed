#include "platform/append_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/file_io.hpp"

namespace lanewatch::platform {

using posix::os_error;

Result<AppendFile> AppendFile::open_locked(const std::filesystem::path& path) {
    // O_APPEND: every write lands at the end as it is then, whoever wrote last.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool created = fd >= 0;
    if (!created && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    AppendFile file(fd, created ? path : std::filesystem::path());
    // flock, not fcntl locks: these belong to the open file, so two threads of one process
    // exclude each other as two processes do.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return os_error(errno);
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0) return os_error(errno);
    if (!S_ISREG(info.st_mode)) return os_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    return file;
}

void AppendFile::close() noexcept {
    if (handle_ != kNoHandle) ::close(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

Result<std::uint64_t> AppendFile::size() const {
    struct stat info{};
    if (::fstat(static_cast<int>(handle_), &info) != 0) return os_error(errno);
    return static_cast<std::uint64_t>(info.st_size);
}

Result<std::string> AppendFile::read_at(std::uint64_t offset, std::size_t count) const {
    std::string out(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(static_cast<int>(handle_), out.data() + got, count - got,
                                  static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

Result<void> AppendFile::append(std::string_view bytes) {
    // One write as a rule; should a signal cut it short, the lock keeps other writers out
    // until the rest is in.
    if (auto written = posix::write_all(static_cast<int>(handle_), bytes); !written) return written;
    if (::fsync(static_cast<int>(handle_)) != 0) return os_error(errno);
    if (!created_.empty()) {
        // A new file's name survives a crash only once its folder is synced too.
        if (auto synced = posix::sync_directory(created_.parent_path()); !synced) return synced;
        created_.clear();
    }
    return {};
}

void set_stdout_binary() {}

}  // namespace lanewatch::platform
