/*
 * Converts between text and paths on a system where a path is plain bytes: nothing is re-encoded,
 * only checked or, for display and messages, repaired.
 */
#include "platform/file_paths.hpp"

#include "support/text.hpp"

namespace lanewatch::platform {

Result<std::filesystem::path> path_from_utf8(std::string_view text) {
    // A NUL would cut the name short once it is passed on as a C string. Ill-formed UTF-8 is not
    // refused here, only in path_to_utf8.
    if (text.find('\0') != std::string_view::npos) return fail("not a valid file name: " + replace_invalid_utf8(text));
    return std::filesystem::path(std::string(text));
}

Result<std::string> path_to_utf8(const std::filesystem::path& path) {
    if (!well_formed_utf8(path.native())) return fail("not a valid file name: " + replace_invalid_utf8(path.native()));
    return path.native();
}

std::string path_display(const std::filesystem::path& path) { return replace_invalid_utf8(path.native()); }

std::vector<std::string> command_line_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::FILE* open_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// File names are bytes here; the library gets them unchanged.
std::optional<std::string> c_library_path(const std::filesystem::path& path) { return path.native(); }

}  // namespace lanewatch::platform
