/*
 * Runs a program without a window and collects its standard output until it exits or the time
 * limit passes. run_program quotes the command line, prepares the inheritable handles, starts the
 * child and closes its own copy of the pipe's write end. It then alternates between emptying the
 * pipe and short waits on the process. The child's input and standard error are connected to the
 * null device.
 */
#include "platform/run_program.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

namespace lanewatch::platform {
namespace {

// The text std::system_category gives, as the POSIX side gives the C library's.
Error last_error() { return Error(std::system_category().message(static_cast<int>(::GetLastError()))); }

// Closes its handle on every way out of a scope. Both empty values are checked because CreateFileW
// reports failure as INVALID_HANDLE_VALUE, not null. Must not be copied: both copies would close
// the same handle.
struct Owned {
    HANDLE h = nullptr;
    ~Owned() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
};

// One argument as the C runtime's command-line parser reads it back.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    // An empty argument needs its quotes, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    for (auto it = arg.begin();; ++it) {
        std::size_t slashes = 0;
        // Backslashes are special to the parser only in front of a quote, so a run is counted
        // before deciding how to write it.
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++slashes;
        }
        if (it == arg.end()) {
            // Doubled so that the closing quote still closes: `C:\my dir\` becomes `"C:\my
            // dir\\"`.
            line.append(slashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // One more than double, to escape the quote itself: a backslash and a quote become
            // three backslashes and a quote.
            line.append(slashes * 2 + 1, L'\\');
        } else {
            line.append(slashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Takes what the pipe holds now and returns without blocking: ReadFile is asked for no more than
// the peek found, and a closed or empty pipe ends the loop.
void drain(HANDLE pipe, std::string& output, std::size_t max_output) {
    char buffer[4096];
    while (true) {
        DWORD available = 0;
        if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0 || available == 0) return;
        DWORD n = 0;
        if (::ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) == 0 || n == 0) return;
        // Output beyond the limit is still read but dropped, so a talkative child does not stall
        // on a full pipe. With a limit of 5000 and 4096 bytes kept, a further 4096 adds 904.
        const std::size_t room = max_output - std::min(max_output, output.size());
        output.append(buffer, std::min<std::size_t>(room, n));
    }
}

}  // namespace

Result<ProgramRun> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& working_dir, std::chrono::milliseconds limit,
                               std::size_t max_output) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Owned read_end;
    Owned write_end;
    if (::CreatePipe(&read_end.h, &write_end.h, &inherit, 0) == 0) return std::unexpected(last_error());
    ::SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
    Owned null_in;
    null_in.h = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    Owned null_out;
    null_out.h = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    // Made absolute against the caller's current directory and given to CreateProcessW as the
    // application name, so no search path is consulted.
    const std::filesystem::path full = std::filesystem::absolute(program);
    std::wstring line;
    append_quoted(line, full.wstring());
    for (const auto& arg : arguments) append_quoted(line, wide(arg));

    // Only the three standard handles are passed on.
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    // The first call is expected to fail and only reports the size needed.
    std::vector<unsigned char> list_buffer(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_buffer.data());
    if (::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) == 0) return std::unexpected(last_error());
    // The attribute list keeps a pointer to this array, so it must live until the list is deleted.
    HANDLE passed[3] = {null_in.h, write_end.h, null_out.h};
    ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed, sizeof(passed), nullptr,
                                nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_in.h;
    startup.StartupInfo.hStdOutput = write_end.h;
    startup.StartupInfo.hStdError = null_out.h;
    startup.lpAttributeList = attributes;

    PROCESS_INFORMATION info{};
    const std::wstring dir = working_dir.wstring();
    // CreateProcessW may write into the command line, hence the mutable buffer. Inheritance must
    // be on for the handle list to work, and a null directory means the caller's own.
    const BOOL started = ::CreateProcessW(full.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                          dir.empty() ? nullptr : dir.c_str(), &startup.StartupInfo, &info);
    std::optional<Error> start_error;
    // Taken before the attribute list is deleted, as that call could overwrite the last error.
    if (!started) start_error = last_error();
    ::DeleteProcThreadAttributeList(attributes);
    if (!started) return std::unexpected(std::move(*start_error));
    Owned process{info.hProcess};
    Owned thread{info.hThread};
    ::CloseHandle(std::exchange(write_end.h, nullptr));

    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        drain(read_end.h, run.output, max_output);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With a limit of zero or less, the child is ended after a single drain.
        if (left.count() <= 0) break;
        // Waits at most 20 ms, or the time left if shorter, so the pipe is emptied often enough
        // for the child to keep writing.
        if (::WaitForSingleObject(process.h, static_cast<DWORD>(std::min<long long>(left.count(), 20))) == WAIT_OBJECT_0) {
            // Picks up what the child wrote between the previous drain and its exit.
            drain(read_end.h, run.output, max_output);
            DWORD code = 0;
            ::GetExitCodeProcess(process.h, &code);
            run.exited = true;
            run.exit_code = static_cast<int>(code);
            return run;
        }
    }
    ::TerminateProcess(process.h, 1);
    ::WaitForSingleObject(process.h, 5000);
    // The output gathered before the deadline is still returned, but no exit code is read.
    run.timed_out = true;
    return run;
}

}  // namespace lanewatch::platform
