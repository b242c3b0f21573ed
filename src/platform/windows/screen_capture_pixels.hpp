#pragma once
// Pure pieces of the Windows capture: GDI's pixel layout to ours, and which text of an
// executable's version information names the application.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "support/image.hpp"

namespace lanewatch::platform::windows {

// A 32-bit top-down DIB (B, G, R, unused in memory, rows `stride` bytes apart) as RGBA with
// full alpha: GDI leaves the fourth byte undefined.
RgbaImage bgra_to_rgba(const std::uint8_t* pixels, std::size_t stride, std::uint32_t width, std::uint32_t height);

// The application's name: the file description, else the product name, else the file name
// of the executable (with its extension). Empty texts count as missing.
std::optional<std::string> application_name(const std::optional<std::string>& file_description,
                                             const std::optional<std::string>& product_name,
                                             const std::optional<std::string>& file_name);

}  // namespace lanewatch::platform::windows
