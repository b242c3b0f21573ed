#pragma once
// The program's own executable file: where it is, what format this system runs, and the
// file operations that replace it safely. Failures are error codes; the ones callers tell
// apart (permission denied, file exists) are reported as the portable std::errc values.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace lanewatch::platform {

// The full path of the running executable (symbolic links resolved on POSIX).
std::expected<std::filesystem::path, std::error_code> running_exe_path();

enum class ExeFormat : std::uint8_t { Pe, Elf };
// The executable format of this build's system, its name in release file names
// ("windows", "linux") and the suffix its executables carry (".exe", "").
ExeFormat native_exe_format();
const char* os_word();
const char* exe_suffix();

// A file this process creates for writing (failing with std::errc::file_exists when the
// name is taken), readable and writable by the owner only until it is swapped in. The
// destructor closes it and removes it unless keep() was called.
class NewFile {
public:
    static std::expected<NewFile, std::error_code> create(const std::filesystem::path& path);

    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) noexcept;
    ~NewFile();

    std::expected<void, std::error_code> write(std::span<const char> bytes);
    // Forces the contents to the disk and closes the file; needed before a rename so a
    // power cut cannot leave a renamed but empty file.
    std::expected<void, std::error_code> finish();
    // Leaves the file in place on destruction (once it has been renamed away).
    void keep() noexcept;
    const std::filesystem::path& path() const noexcept;

    struct Handle;

private:
    explicit NewFile(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

struct SwapFailure {
    std::error_code error;
    // False only when the running file was moved aside and could not be put back: it is
    // then at the `aside` path and the message must say so.
    bool original_in_place = true;
    std::string step;  // what failed: "moving the running executable aside", ...
};

// Puts the finished file `replacement` at `exe`'s path, so the next start runs it; the
// running process keeps its image. POSIX: one atomic rename over `exe` (the new file gets
// the old one's permission bits, run bit set, set-id bits cleared); `aside` is unused.
// Windows, which cannot replace a running executable: `exe` is renamed to `aside`, the
// replacement to `exe`, and on failure `aside` back to `exe`. On failure the original is
// at `exe` unless the failure says otherwise.
std::expected<void, SwapFailure> swap_executable(const std::filesystem::path& exe,
                                                 const std::filesystem::path& replacement,
                                                 const std::filesystem::path& aside);

// Whether standard output is a terminal (a console on Windows).
bool stdout_is_terminal();

// The console shows the program's UTF-8 text for this object's lifetime: the --update run
// and its messages are written before any terminal interface exists. Windows sets the
// console's output code page and restores it; elsewhere terminals take UTF-8 as it is.
class Utf8ConsoleOutput {
public:
    Utf8ConsoleOutput();
    ~Utf8ConsoleOutput();
    Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
    Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

private:
    unsigned previous_ = 0;  // the code page to restore; 0: nothing was changed
};

}  // namespace lanewatch::platform
