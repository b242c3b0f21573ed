// Windows crash hooks: the unhandled-exception filter, abort() and the console's close,
// log-off, shut-down and break requests.

#include "platform/crash_hooks.hpp"

#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "support/crash.hpp"

namespace lanewatch::platform {

namespace {

// What abort() ends a process with on Windows.
constexpr int kAbortStatus = 3;

// Room for the filter to run after a stack overflow; each thread keeps its own.
constexpr ULONG kStackGuarantee = 64 * 1024;

const char* exception_name(DWORD code) noexcept {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION: return "access violation";
        case EXCEPTION_IN_PAGE_ERROR: return "page fault on a file that can no longer be read";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
        case EXCEPTION_INT_OVERFLOW: return "integer overflow";
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_STACK_CHECK: return "floating-point error";
        case EXCEPTION_NONCONTINUABLE_EXCEPTION: return "continued after a non-continuable exception";
        case EXCEPTION_BREAKPOINT: return "breakpoint";
        default: return "unknown exception";
    }
}

void write_hex(DWORD value) noexcept {
    char buf[10] = {'0', 'x'};
    for (int i = 0; i < 8; ++i) buf[2 + i] = "0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
    write_stderr(std::string_view(buf, sizeof buf));
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    run_restore_actions();
    const DWORD code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
    write_stderr("lanewatch crashed: unhandled exception ");
    write_hex(code);
    write_stderr(" (");
    write_stderr(exception_name(code));
    write_stderr(")\n");
    // Ends the process with the exception code as its status, without the error-report dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}

void on_abort_signal(int) {
    run_restore_actions();
    write_stderr("lanewatch crashed: fatal signal SIGABRT (aborted) [22]\n");
    std::_Exit(kAbortStatus);
}

// Runs on a thread of its own while the program goes on; the default handler that runs after
// it ends the process.
BOOL WINAPI on_console_control(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: run_restore_actions(); break;
        default: break;
    }
    return FALSE;
}

// Whole UTF-8 characters of at most `limit` bytes from the front of `text`.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) noexcept {
    if (text.size() <= limit) return text.size();
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n > 0 ? n : limit;
}

}  // namespace

Result<void> install_os_crash_hooks() {
    SetUnhandledExceptionFilter(&on_unhandled_exception);
    if (std::signal(SIGABRT, &on_abort_signal) == SIG_ERR) return fail("cannot install the crash handler");
    prepare_thread_for_crash_reports();
    // Best effort: without a console there is nothing to restore.
    (void)SetConsoleCtrlHandler(&on_console_control, TRUE);
    return {};
}

void prepare_thread_for_crash_reports() noexcept {
    ULONG guarantee = kStackGuarantee;
    (void)SetThreadStackGuarantee(&guarantee);
}

[[noreturn]] void end_after_crash_report() noexcept { std::_Exit(kAbortStatus); }

void write_stderr(std::string_view text) noexcept {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    const DWORD saved_error = GetLastError();
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows UTF-16 right whatever its code page (which may be restored by now).
        while (!text.empty()) {
            const std::size_t take = utf8_prefix(text, 256);
            wchar_t wide[256];
            const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(take), wide, 256);
            DWORD written = 0;
            if (n <= 0 || !WriteConsoleW(handle, wide, static_cast<DWORD>(n), &written, nullptr)) break;
            text.remove_prefix(take);
        }
    } else {
        while (!text.empty()) {
            DWORD written = 0;
            if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) break;
            text.remove_prefix(written);
        }
    }
    SetLastError(saved_error);
}

}  // namespace lanewatch::platform
