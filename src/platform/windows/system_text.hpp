#pragma once
// Text between the Win32 API (UTF-16) and the program (UTF-8), and the system's error texts:
// the one place that turns a GetLastError code into words.

#include <windows.h>

#include <source_location>
#include <string>
#include <string_view>

#include "support/error.hpp"

namespace lanewatch::platform::windows {

inline std::string to_utf8(std::wstring_view text) {
    if (text.empty()) return {};
    // With an explicit length no terminating null is counted, so the size is exactly that of the
    // string.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Invalid UTF-8 becomes U+FFFD.
inline void to_utf16(std::string_view text, std::wstring& out) {
    out.clear();
    if (text.empty()) return;
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return;
    out.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
}

// "the system's message (os error N)".
inline std::string system_message(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = n > 0 && message ? to_utf8(std::wstring_view(message, n)) : std::string();
    if (message) LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "error";
    return text + " (os error " + std::to_string(code) + ")";
}

// "what: the system's message (os error N)".
inline std::string error_text(std::string_view what, DWORD code) {
    return std::string(what) + ": " + system_message(code);
}

inline std::string last_error_text(std::string_view what) { return error_text(what, GetLastError()); }

// The system's message for `code` as an error raised at `where`.
inline std::unexpected<Error> os_error(DWORD code, std::source_location where = std::source_location::current()) {
    return fail(system_message(code), where);
}

}  // namespace lanewatch::platform::windows
