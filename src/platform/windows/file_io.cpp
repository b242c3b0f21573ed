/*
 * Hands out by reference one process-wide table of file calls, filled with the Win32 functions the
 * first time it is asked for.
 */
#include "platform/windows/file_io.hpp"

namespace lanewatch::platform::windows {

FileCalls system_file_calls() {
    return FileCalls{
        .write = WriteFile,
        .flush = FlushFileBuffers,
        .set_information = SetFileInformationByHandle,
        .move = MoveFileExW,
        .close = CloseHandle,
    };
}

FileCalls& file_calls() {
    static FileCalls calls = system_file_calls();
    return calls;
}

}  // namespace lanewatch::platform::windows
