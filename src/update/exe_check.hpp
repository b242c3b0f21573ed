#pragma once
// A last look at a downloaded program before it replaces the running one: it must be an
// x86-64 executable of the format this system runs.

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/self_exe.hpp"

namespace lanewatch::update {

// How many leading bytes the check needs at most.
inline constexpr std::size_t EXE_HEAD_BYTES = 4096;

// PE: "MZ", a PE signature where the DOS header points, machine x86-64, marked as an
// executable image, a PE32+ optional header. ELF: the magic, 64-bit little-endian, machine
// x86-64, an executable or position-independent executable type with an entry point.
bool looks_like_executable(std::span<const unsigned char> head, platform::ExeFormat format);

// "a Windows x86-64 program", "a Linux x86-64 program".
std::string_view format_description(platform::ExeFormat format);

}  // namespace lanewatch::update
