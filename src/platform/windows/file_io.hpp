#pragma once
// What the Windows bodies of the file facilities share: the system's text for an error code
// (os_error, from system_text.hpp), and the table of the calls that can fail on a full or
// failing disk.

#include <windows.h>

#include "platform/windows/system_text.hpp"

namespace lanewatch::platform::windows {

// The calls through which the file facilities write, flush, cut back, move and close. A test
// replaces an entry (as SQLite's I/O layer lets its tests do) to make that step fail, or half
// succeed, and checks that nothing is damaged; the program never changes them. Not for use
// while another thread writes files.
struct FileCalls {
    BOOL(WINAPI* write)(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED at);
    BOOL(WINAPI* flush)(HANDLE file);
    BOOL(WINAPI* set_information)(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size);
    BOOL(WINAPI* move)(LPCWSTR from, LPCWSTR to, DWORD flags);
    BOOL(WINAPI* close)(HANDLE handle);
};
FileCalls& file_calls();
// The system's calls, for a test to put back.
FileCalls system_file_calls();

}  // namespace lanewatch::platform::windows
