/*
 * Each conversion calls the Win32 converter twice, first to measure and then to fill. If measuring
 * fails the result is empty, which error_text() replaces with the word "error".
 */
#pragma once
// Text between the Win32 API (UTF-16) and the program (UTF-8), and the system's error texts.

#include <windows.h>

#include <string>
#include <string_view>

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

// "what: the system's message (os error N)".
inline std::string error_text(std::string_view what, DWORD code) {
    wchar_t* message = nullptr;
    // The system allocates the message and stores its address through the cast pointer, hence
    // LocalFree below. Inserts such as %1 stay as they are, since no arguments are passed.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text = n > 0 && message ? to_utf8(std::wstring_view(message, n)) : std::string();
    if (message) LocalFree(message);
    // System messages usually end in a period and line break, which would split the line: code 5
    // for "open" gives "open: Access is denied (os error 5)".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    std::string out(what);
    out += ": ";
    out += text.empty() ? "error" : text;
    out += " (os error " + std::to_string(code) + ")";
    return out;
}

inline std::string last_error_text(std::string_view what) { return error_text(what, GetLastError()); }

}  // namespace lanewatch::platform::windows
