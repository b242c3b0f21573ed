/*
 * Names a temporary file, passes its ownership between objects, and chains creation, writing and
 * commit into one replacement of the target.
 */
#include "platform/atomic_file.hpp"

#include <cstdio>
#include <random>
#include <string>
#include <utility>

namespace lanewatch::platform {

std::filesystem::path temp_name_beside(const std::filesystem::path& target) {
    std::random_device random;
    // Two 32-bit draws fill the upper and lower halves; 64 bits print as 16 hex digits, plus the
    // terminating NUL.
    const std::uint64_t bits = (std::uint64_t{random()} << 32) ^ random();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
    std::filesystem::path name = target.filename();
    name += std::string(".") + hex + ".tmp";
    return target.parent_path() / name;
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kNoHandle)) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        // The file held so far must go before its handle is overwritten, or nothing would own it
        // any more.
        discard();
        path_ = std::move(other.path_);
        handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
}

TempFile::~TempFile() { discard(); }

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
    auto file = TempFile::create_beside(target);
    if (!file) return std::unexpected(std::move(file.error()));
    // Returning early destroys `file`, which removes the temporary; the target has not been
    // touched yet.
    if (auto written = file->write(bytes); !written) return written;
    return file->commit(target);
}

}  // namespace lanewatch::platform
