/*
 * Writes bytes out in full, creates folders so that they outlast a crash, and turns errno codes
 * into errors. Writes and syncs go through one process-wide table of calls, handed out by
 * reference, so a replaced entry affects later calls too. Folder creation syncs the parent after
 * each level it makes.
 */
#include "platform/posix/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/errno_text.hpp"

namespace lanewatch::platform::posix {

FileCalls system_file_calls() {
    return FileCalls{
        .write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
        .fsync = [](int fd) { return ::fsync(fd); },
        .ftruncate = [](int fd, off_t size) { return ::ftruncate(fd, size); },
        .rename = [](const char* from, const char* to) { return std::rename(from, to); },
        .close = [](int fd) { return ::close(fd); },
    };
}

FileCalls& file_calls() {
    static FileCalls calls = system_file_calls();
    return calls;
}

std::unexpected<Error> os_error(int code, std::source_location where) {
    return fail(errno_message(code), where);
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = file_calls().write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        // A write may take only part: if 4 of 10 bytes went out, the next round sends the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return os_error(errno);
    const int synced = file_calls().fsync(fd);
    // Saved before close, which may overwrite errno.
    const int code = errno;
    ::close(fd);
    // EINVAL means the descriptor does not support syncing, so it counts as success.
    if (synced != 0 && code != EINVAL) return os_error(code);
    return {};
}

Result<void> create_directories_synced(const std::filesystem::path& dir) {
    // The missing folders, deepest first.
    std::vector<std::filesystem::path> missing;
    // For a/b/c with only a present, this gathers a/b/c and a/b, then stops at a; the loop below
    // creates them in reverse.
    for (std::filesystem::path at = dir; !at.empty(); at = at.parent_path()) {
        struct stat info{};
        if (::stat(at.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return os_error(ENOTDIR);
            break;
        }
        if (errno != ENOENT) return os_error(errno);
        missing.push_back(at);
        // The root is its own parent; without this the walk would not end.
        if (at == at.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Another process may have made the folder since the stat.
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return os_error(errno);
        if (auto synced = sync_directory(it->parent_path()); !synced) return synced;
    }
    return {};
}

const char* file_type_name(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

}  // namespace lanewatch::platform::posix
