/*
 * Ties a uniquely named directory under the system's temporary path to an object's lifetime, so a
 * test can write there and then compare the file names left behind.
 */
#pragma once
// A fresh directory per test, removed afterwards.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace lanewatch::testing {

class TempDir {
public:
    TempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("lanewatch_ocr_task_test_" + std::to_string(::getpid()) + "_" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal here instead of throwing, since an
        // exception leaving a destructor would terminate the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

    // Names of all regular files below the directory, sorted.
    std::vector<std::string> file_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        // Directory iteration order is unspecified, so sorting lets callers compare against a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

}  // namespace lanewatch::testing
