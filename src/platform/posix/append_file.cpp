#include "platform/append_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace lanewatch::platform {

namespace {

std::unexpected<Error> os_error(int code, std::source_location where = std::source_location::current()) {
    return fail(std::generic_category().message(code), where);
}

}  // namespace

Result<AppendFile> AppendFile::open_locked(const std::filesystem::path& path) {
    // O_APPEND: every write lands at the end as it is then, whoever wrote last.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return os_error(errno);
    AppendFile file(fd);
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

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
}

AppendFile::~AppendFile() { close(); }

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
    // One write; a regular file takes it whole unless the disk is full or a signal cuts it
    // short, and then the rest follows at once (the lock keeps other writers out meanwhile).
    while (!bytes.empty()) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(static_cast<int>(handle_)) != 0) return os_error(errno);
    return {};
}

void set_stdout_binary() {}

}  // namespace lanewatch::platform
