/*
 * Gives a test its own randomly named directory for the lifetime of one object, with helpers to
 * count its entries and read a file back byte for byte.
 */
#pragma once
// A fresh directory per test (its canonical path), removed afterwards, and what is in it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>

namespace lanewatch::platform {

class ScratchDir {
public:
    ScratchDir() {
        const auto path = std::filesystem::temp_directory_path() /
                          ("lanewatch-platform-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directory(path);
        // canonical() needs an existing path, so the directory is created first.
        path_ = std::filesystem::canonical(path);
    }
    ~ScratchDir() {
        // The error_code overload reports a failed removal without throwing, which would end the
        // program inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the directory while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

    std::size_t entries() const {
        // Counts direct children only; a subdirectory is one entry.
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator{}));
    }

private:
    std::filesystem::path path_;
};

inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

}  // namespace lanewatch::platform
