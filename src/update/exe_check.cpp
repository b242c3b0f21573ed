#include "update/exe_check.hpp"

#include <cstdint>

namespace lanewatch::update {
namespace {

std::uint32_t le(std::span<const unsigned char> b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

}  // namespace

bool looks_like_executable(std::span<const unsigned char> head, platform::ExeFormat format) {
    if (format == platform::ExeFormat::Pe) {
        if (head.size() < 0x40 || head[0] != 'M' || head[1] != 'Z') return false;
        const std::uint32_t pe = le(head, 0x3c, 4);
        // Signature, the file header (20 bytes) and the optional header's magic.
        if (pe > head.size() || head.size() - pe < 26) return false;
        constexpr std::uint32_t executable_image = 0x0002;  // IMAGE_FILE_EXECUTABLE_IMAGE
        return head[pe] == 'P' && head[pe + 1] == 'E' && head[pe + 2] == 0 && head[pe + 3] == 0 &&
               le(head, pe + 4, 2) == 0x8664 && (le(head, pe + 22, 2) & executable_image) != 0 &&
               le(head, pe + 24, 2) == 0x20b;  // PE32+
    }
    if (head.size() < 64 || head[0] != 0x7f || head[1] != 'E' || head[2] != 'L' || head[3] != 'F' || head[4] != 2 ||
        head[5] != 1 || le(head, 18, 2) != 62) {
        return false;
    }
    // A program or a position-independent one (ET_EXEC, ET_DYN), with somewhere to start:
    // an object file or a plain shared library is not a program.
    const std::uint32_t type = le(head, 16, 2);
    const bool has_entry = le(head, 24, 4) != 0 || le(head, 28, 4) != 0;
    return (type == 2 || type == 3) && has_entry;
}

std::string_view format_description(platform::ExeFormat format) {
    return format == platform::ExeFormat::Pe ? "a Windows x86-64 program" : "a Linux x86-64 program";
}

}  // namespace lanewatch::update
