#pragma once
// Test scratch space that works the same on Linux and Windows: a fresh temporary folder and
// environment variables set for the length of a test.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace lanewatch::testkit {

// A new, empty folder under the temporary directory, named <prefix>-<random>.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 rng(seed());
    for (;;) {
        const auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rng()));
        std::error_code ec;
        if (std::filesystem::create_directory(dir, ec)) return dir;
        if (ec) throw std::filesystem::filesystem_error("cannot create a temporary folder", dir, ec);
    }
}

// A fresh folder for one test, removed with all it holds afterwards. Its path is canonical, so
// it compares equal to the paths the code under test resolves in it.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix = "lanewatch-test")
        : path_(std::filesystem::canonical(make_temp_dir(prefix))) {}
    ~ScratchDir() {
        std::error_code ignored;
        // A test may have locked the folder to see a write fail.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

    // How many entries the folder itself holds.
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator{}));
    }
    // The names of all regular files below the folder, sorted.
    std::vector<std::string> file_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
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

// Sets (or with nothing, removes) a variable of this process's environment.
inline void set_env(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
#endif
}

// The variable the platform's temporary directory follows first.
#ifdef _WIN32
inline constexpr const char* kTempDirVariable = "TMP";
#else
inline constexpr const char* kTempDirVariable = "TMPDIR";
#endif

// Sets a variable until the end of the scope, then puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        set_env(name, value);
    }
    ~ScopedEnv() { set_env(name_, previous_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

}  // namespace lanewatch::testkit
