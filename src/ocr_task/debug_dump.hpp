#pragma once
// Full-screen captures of unusable or suspicious frames, one time-stamped directory per match,
// so the recognition can be examined afterwards. Never influences the readings.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/image.hpp"

namespace lanewatch {

// Why a frame is saved.
enum class DebugTag { Fail, Regress, Jump };

struct OcrDebugDump {
    std::filesystem::path directory;  // <temp>/lanewatch_debug_ocr/<local time stamp>
    std::uint64_t counter = 0;        // save attempts so far in this match
};

// Save attempts per match; later frames of the match are not saved.
inline constexpr std::uint64_t debug_frame_limit = 100;

// Creates <temp_dir>/lanewatch_debug_ocr/<%Y-%m-%d_%H-%M-%S local time>. Nothing, silently,
// when the directory cannot be created.
std::optional<OcrDebugDump> open_debug_dump(const std::filesystem::path& temp_dir);
// The same in the operating system's temporary directory.
std::optional<OcrDebugDump> open_debug_dump();

// "fail", "regress_cs<reading>" or "jump_cs<reading>".
std::string debug_tag_text(DebugTag tag, std::int64_t reading);

// "lanewatch_ocr_<W>x<H>_<counter:04>_<tag text>.png".
std::string debug_frame_name(std::uint32_t width, std::uint32_t height, std::uint64_t counter, DebugTag tag,
                             std::int64_t reading);

// Writes the whole capture as an 8-bit RGBA PNG; a failed write is reported as a warning event.
// The counter advances on every attempt below the limit, written or not.
void save_debug_frame(OcrDebugDump& dump, const RgbaImage& capture, std::uint32_t width, std::uint32_t height,
                      DebugTag tag, std::int64_t reading);

// Encodes an RGBA image as an 8-bit RGBA PNG in memory; nothing when encoding fails.
std::optional<std::string> encode_rgba_png(const RgbaImage& image);

}  // namespace lanewatch
