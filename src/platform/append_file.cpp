#include "platform/append_file.hpp"

#include <utility>

namespace lanewatch::platform {

// Moving hands the handle (and with it the lock) over; close() is each system's own.
AppendFile::AppendFile(AppendFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNoHandle)), created_(std::move(other.created_)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, kNoHandle);
        created_ = std::move(other.created_);
    }
    return *this;
}

AppendFile::~AppendFile() { close(); }

}  // namespace lanewatch::platform
