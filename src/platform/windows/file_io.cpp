#include "platform/windows/file_io.hpp"

#include "platform/windows/system_text.hpp"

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

std::unexpected<Error> os_error(DWORD code, std::source_location where) {
    // error_text's form without the leading "what: ".
    return fail(error_text("", code).substr(2), where);
}

}  // namespace lanewatch::platform::windows
