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
#include <vector>

#include "support/error.hpp"

namespace lanewatch::platform {

// None of these throw: a name that cannot be converted is the error
// "not a valid file name: <the name, with what cannot be shown as U+FFFD>".

// The path named by UTF-8 text (a command-line argument, an environment value). POSIX: file
// names are bytes, any but NUL. Windows: the text may also hold lone surrogates spelled as
// UTF-8 spells other code points (as command_line_arguments gives them), so an NTFS name that
// is not valid UTF-16 can still be named.
Result<std::filesystem::path> path_from_utf8(std::string_view text);

// The path as UTF-8 text, for libraries that take UTF-8; an error when it holds what UTF-8
// cannot spell (POSIX: bytes that are not UTF-8; Windows: a lone surrogate).
Result<std::string> path_to_utf8(const std::filesystem::path& path);

// The path as UTF-8 text for messages; what UTF-8 cannot spell shows as U+FFFD.
std::string path_display(const std::filesystem::path& path);

// The program's arguments (argv[0] first) as UTF-8 text. Windows reads the command line as
// UTF-16 (argv arrives in the ANSI code page wherever the manifest's UTF-8 code page is not
// honoured, as before Windows 10 1903), lone surrogates spelled as path_from_utf8 takes them;
// elsewhere argv as it is.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// std::fopen by path; nullptr with errno set on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// The path spelled as the C library's fopen takes it, for a library that opens files by a
// char* path (Tesseract). Windows: UTF-8 when that is the process's code page, else the ANSI
// spelling when it holds every character, else the short (8.3) form of an existing path when
// that is plain ASCII. Nothing when the path cannot be spelled so.
std::optional<std::string> c_library_path(const std::filesystem::path& path);

}  // namespace lanewatch::platform
