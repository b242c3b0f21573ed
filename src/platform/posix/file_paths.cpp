#include "platform/file_paths.hpp"

namespace lanewatch::platform {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// File names are bytes here; the library gets them unchanged.
std::optional<std::string> c_library_path(const std::filesystem::path& path) { return path.native(); }

}  // namespace lanewatch::platform
