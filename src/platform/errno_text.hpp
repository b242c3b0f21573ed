#pragma once
// The C library's text for an errno value. errno is the C library's on either system (the
// Windows CRT sets it too), so this one helper serves both; Win32's own codes are read by
// platform/windows/system_text.hpp.

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace lanewatch::platform {

// "No such file or directory". Safe from any thread, unlike std::strerror.
inline std::string errno_message(int code) { return std::generic_category().message(code); }

// With the number, as a file's failure is shown: "No such file or directory (os error 2)".
inline std::string errno_text(int code) { return errno_message(code) + " (os error " + std::to_string(code) + ")"; }

// "what: No such file or directory", for the errno a failed call has just left.
inline std::string last_errno_text(std::string_view what) {
    const int code = errno;  // before an allocation below can touch it
    return std::string(what) + ": " + errno_message(code);
}

}  // namespace lanewatch::platform
