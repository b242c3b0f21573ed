#include "platform/posix/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_text.hpp"

namespace lanewatch::platform::posix {

std::unexpected<Error> os_error(int code, std::source_location where) {
    return fail(errno_message(code), where);
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    const int synced = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (synced != 0 && code != EINVAL) return os_error(code);
    return {};
}

}  // namespace lanewatch::platform::posix
