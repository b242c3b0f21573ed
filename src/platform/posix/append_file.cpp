#include "platform/append_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <utility>

#include "platform/errno_text.hpp"
#include "platform/posix/file_io.hpp"

namespace lanewatch::platform {

using posix::file_calls;
using posix::os_error;

namespace {

std::unexpected<Error> not_regular(mode_t mode, std::source_location where = std::source_location::current()) {
    return fail(std::string("not a regular file but ") + posix::file_type_name(mode), where);
}

}  // namespace

Result<std::optional<AppendFile>> AppendFile::open_locked(const std::filesystem::path& path,
                                                          std::chrono::milliseconds lock_wait) {
    if (auto made = posix::create_directories_synced(path.parent_path()); !made) {
        return std::unexpected(std::move(made.error()));
    }
    // O_APPEND: every write lands at the end as it is then, whoever wrote last. O_NONBLOCK:
    // a FIFO put in the file's place must not hold the open up (it is refused below); a
    // regular file's reads and writes ignore it.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    const bool created = fd >= 0;
    if (!created && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return os_error(errno);
    AppendFile file(fd, created ? path : std::filesystem::path());
    struct stat info{};
    if (::fstat(fd, &info) != 0) return os_error(errno);
    if (!S_ISREG(info.st_mode)) return not_regular(info.st_mode);
    // flock, not fcntl locks: these belong to the open file, so two threads of one process
    // exclude each other as two processes do. Tried without blocking, so the wait is bounded.
    const auto deadline = std::chrono::steady_clock::now() + lock_wait;
    auto pause = std::chrono::milliseconds(5);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return os_error(errno);
        if (std::chrono::steady_clock::now() >= deadline) return std::optional<AppendFile>();
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return std::optional<AppendFile>(std::move(file));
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
    const int fd = static_cast<int>(handle_);
    auto before = size();
    if (!before) return std::unexpected(std::move(before.error()));
    // What a failed write or sync left behind goes again; every writer holds the lock, so the
    // end of the file is still ours. A cut back that fails too is told beside the first
    // failure; its sync is only a try (after a failed sync, another may fail as well).
    const auto cut_back = [&](Error failure) -> Result<void> {
        if (file_calls().ftruncate(fd, static_cast<off_t>(*before)) == 0) {
            file_calls().fsync(fd);
        } else {
            failure.caused_by("and the bytes written could not be taken back: " +
                              errno_message(errno));
        }
        return std::unexpected(std::move(failure));
    };
    // One write as a rule; should a signal cut it short, the lock keeps other writers out
    // until the rest is in.
    if (auto written = posix::write_all(fd, bytes); !written) return cut_back(std::move(written.error()));
    if (file_calls().fsync(fd) != 0) return cut_back(os_error(errno).error());
    if (!created_.empty()) {
        // A new file's name survives a crash only once its folder is synced too.
        if (auto synced = posix::sync_directory(created_.parent_path()); !synced) return synced;
        created_.clear();
    }
    return {};
}

Result<std::FILE*> open_regular_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return nullptr;
        return os_error(errno);
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return os_error(code);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return not_regular(info.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int code = errno;
        ::close(fd);
        return os_error(code);
    }
    return file;
}

void set_stdout_binary() {}

}  // namespace lanewatch::platform
