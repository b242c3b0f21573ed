#pragma once
// Paths as UTF-8 text, and files opened by path, right for any user or folder name.
//
// On Windows the native form of a path is UTF-16: the standard library there widens a
// std::string byte by byte, and fopen reads a char* path in the ANSI code page, so a path
// such as C:\Users\Björn must go through these instead.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lanewatch::platform {

// The path named by UTF-8 text (a command-line argument, an environment value).
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text, for messages and for libraries that take UTF-8.
inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// std::fopen by path; nullptr with errno set on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// The path spelled as the C library's fopen takes it, for a library that opens files by a
// char* path (Tesseract). Windows: UTF-8 when that is the process's code page, else the ANSI
// spelling when it holds every character, else the short (8.3) form of an existing path when
// that is plain ASCII. Nothing when the path cannot be spelled so.
std::optional<std::string> c_library_path(const std::filesystem::path& path);

}  // namespace lanewatch::platform
