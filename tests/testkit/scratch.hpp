#pragma once
// Test scratch space that works the same on Linux and Windows: a fresh temporary folder and
// environment variables set for the length of a test.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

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
