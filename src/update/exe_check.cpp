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
        if (pe > head.size() || head.size() - pe < 6) return false;
        return head[pe] == 'P' && head[pe + 1] == 'E' && head[pe + 2] == 0 && head[pe + 3] == 0 &&
               le(head, pe + 4, 2) == 0x8664;
    }
    return head.size() >= 20 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' &&
           head[4] == 2 && head[5] == 1 && le(head, 18, 2) == 62;
}

std::string_view format_description(platform::ExeFormat format) {
    return format == platform::ExeFormat::Pe ? "a Windows x86-64 program" : "a Linux x86-64 program";
}

}  // namespace lanewatch::update
