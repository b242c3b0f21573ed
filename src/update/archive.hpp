#pragma once
// Taking the executable out of a release archive. Only one entry is ever written: the
// regular file at the archive's root named exactly like the executable. An archive that
// holds anything a careless unpacker could be tricked with (a path leaving the archive, a
// link, a device) is refused as a whole.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/self_exe.hpp"
#include "update/failure.hpp"
#include "update/release.hpp"

namespace lanewatch::update {

// Why a stored entry name is unsafe ("an absolute path", "a parent-directory step",
// "a drive letter", "a backslash", "an empty name"), or nothing.
std::optional<std::string> unsafe_entry_path(std::string_view path);

// True for `bin_name` itself and for "./" followed by it.
bool is_root_entry(std::string_view path, std::string_view bin_name);

// Reads the finished download `archive` of `archive_size` bytes (a zip or a gzip-compressed
// tar, by `kind`) and writes the root entry named `bin_name` to `out`, at most `max_bytes`.
// The whole archive may unpack to at most `max_bytes` too (skipped entries count), a zip
// entry's CRC and the gzip trailer's CRC and length must match. Returns the bytes written.
Result<std::uint64_t> extract_executable(const platform::NewFile& archive, std::uint64_t archive_size,
                                         std::string_view archive_name, AssetKind kind, std::string_view bin_name,
                                         std::uint64_t max_bytes, platform::NewFile& out);

}  // namespace lanewatch::update
