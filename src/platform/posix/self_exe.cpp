#include "platform/self_exe.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace lanewatch::platform {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Makes a rename in `dir` survive a power cut.
void sync_directory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::expected<std::filesystem::path, std::error_code> running_exe_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected(ec);
    return path;
}

ExeFormat native_exe_format() { return ExeFormat::Elf; }
const char* os_word() { return "linux"; }
const char* exe_suffix() { return ""; }

struct NewFile::Handle {
    std::filesystem::path path;
    int fd = -1;
    bool keep = false;

    ~Handle() {
        if (fd >= 0) ::close(fd);
        if (!keep) ::unlink(path.c_str());
    }
};

std::expected<NewFile, std::error_code> NewFile::create(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(last_error());
    auto handle = std::make_unique<Handle>();
    handle->path = path;
    handle->fd = fd;
    return NewFile(std::move(handle));
}

NewFile::NewFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

std::expected<void, std::error_code> NewFile::write(std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(handle_->fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::error_code> NewFile::finish() {
    if (handle_->fd < 0) return {};
    const int fd = std::exchange(handle_->fd, -1);
    const bool synced = ::fsync(fd) == 0;
    const std::error_code sync_error = synced ? std::error_code{} : last_error();
    if (::close(fd) != 0 && synced) return std::unexpected(last_error());
    if (!synced) return std::unexpected(sync_error);
    return {};
}

void NewFile::keep() noexcept { handle_->keep = true; }
const std::filesystem::path& NewFile::path() const noexcept { return handle_->path; }

std::expected<void, SwapFailure> swap_executable(const std::filesystem::path& exe,
                                                 const std::filesystem::path& replacement,
                                                 const std::filesystem::path&) {
    struct stat old_stat{};
    if (::stat(exe.c_str(), &old_stat) != 0) {
        return std::unexpected(SwapFailure{last_error(), true, "reading the running executable's permissions"});
    }
    const mode_t mode = (old_stat.st_mode & 0777) | S_IXUSR;
    if (::chmod(replacement.c_str(), mode) != 0) {
        return std::unexpected(SwapFailure{last_error(), true, "making the new executable runnable"});
    }
    // rename() replaces the name atomically: at every instant `exe` is either the old file
    // or the complete new one, and the running process keeps its open image.
    if (::rename(replacement.c_str(), exe.c_str()) != 0) {
        return std::unexpected(SwapFailure{last_error(), true, "moving the new executable into place"});
    }
    sync_directory(exe.parent_path());
    return {};
}

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

Utf8ConsoleOutput::Utf8ConsoleOutput() = default;
Utf8ConsoleOutput::~Utf8ConsoleOutput() = default;

}  // namespace lanewatch::platform
