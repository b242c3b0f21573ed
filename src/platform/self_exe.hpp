#pragma once
// The program's own executable file: where it is, what format this system runs, and the
// file operations that replace it safely. A failure's message is the system's text alone
// ("No space left on device"): the caller, which knows what the file is for, names it. The
// writes, syncs, closes and renames go through the file facilities' table of system calls
// (platform/*/file_io.hpp), so a test can make each of them fail.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "support/error.hpp"

namespace lanewatch::platform {

// The kinds of failure callers tell apart, as the kinds of the Errors below.
enum class FileFailure : std::uint8_t {
    PermissionDenied,  // access refused, the operation not permitted, a read-only file system
    OriginalAside,     // swap_executable moved the running file aside and could not put it back
};

// The full path of the running executable (symbolic links resolved on POSIX).
Result<std::filesystem::path> running_exe_path();

enum class ExeFormat : std::uint8_t { Pe, Elf };
// The executable format of this build's system, its name in release file names
// ("windows", "linux") and the suffix its executables carry (".exe", "").
ExeFormat native_exe_format();
const char* os_word();
const char* exe_suffix();

// A file this process creates beside the executable for an update, under a name of its own
// ("<stem>-<random hex>", created exclusively, owner-only permissions until it is swapped
// in), and holds until it is swapped in or gone. While one is held, no clean-up of another
// run removes it: POSIX holds an exclusive flock on it for its whole life; Windows holds a
// handle without delete sharing. The destructor removes it unless keep() was called.
class NewFile {
public:
    static Result<NewFile> create_unique(const std::filesystem::path& dir, const std::string& stem);

    NewFile(NewFile&&) noexcept;
    NewFile& operator=(NewFile&&) noexcept;
    ~NewFile();

    Result<void> write(std::span<const char> bytes);
    // Forces the contents to the disk and ends writing (a program cannot be started while
    // it is open for writing); the file stays held, read-only. Needed before it is run or
    // renamed, so a power cut cannot leave a renamed but empty file. Windows takes the file
    // back with delete access, retrying for two seconds while something else (a virus
    // scanner) has it open, and fails when the name no longer holds the file written.
    Result<void> finish();
    // Reads the finished file through the handle held: what was written, whatever its name
    // meanwhile. Returns the bytes read, 0 at the end.
    Result<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const;
    // Leaves the file in place on destruction (once it has been renamed away).
    void keep() noexcept;
    const std::filesystem::path& path() const noexcept;

    struct Handle;
    Handle& handle() noexcept { return *handle_; }

private:
    explicit NewFile(std::unique_ptr<Handle> handle);
    // The name of one attempt: the stem, "-" and 12 random hex digits.
    static std::string unique_name(const std::string& stem);
    std::unique_ptr<Handle> handle_;
};

// Removes `path` when it is a regular file that no live run holds (see NewFile); never
// follows or removes a symbolic link. True when it is gone. Best effort and quiet.
bool remove_if_not_held(const std::filesystem::path& path);

// Puts the finished, held file `replacement` at `exe`'s path, so the next start runs it;
// the running process keeps its image. The very file held is renamed: POSIX first checks
// that its name still holds it, Windows renames it through its handle. POSIX: one atomic
// rename over `exe` (the new file gets the old one's permission bits, run bit set, set-id
// bits cleared); `aside` is unused. Windows, which cannot replace a running executable:
// `exe` is renamed to `aside` (the held handle already guarantees the new file can be
// moved), the replacement to `exe`, and on failure `aside` back to `exe`. On failure the
// original is at `exe` unless the failure's kind is OriginalAside: it is then at `aside`, and
// the message must say so. The failure's message is the step that failed ("moving the running
// executable aside"), its one cause the system's text.
Result<void> swap_executable(const std::filesystem::path& exe, NewFile& replacement, const std::filesystem::path& aside);

// Whether a swap leaves the replaced program at an aside path ("….old") for a later start
// to remove: Windows only.
bool swap_leaves_aside_file();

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
