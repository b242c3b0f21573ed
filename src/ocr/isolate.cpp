/*
 * Cuts the rightmost cluster of glyphs out of a grayscale region at full height. Columns are first
 * reduced to runs of ink, then the runs are joined from the right end leftwards until a gap is too
 * wide. The number of joined runs travels with the image, because a reading is kept only when it
 * has that many digits.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "ocr/pipeline.hpp"

namespace lanewatch {
namespace {

struct ColumnRun {
    std::uint32_t start;
    std::uint32_t end;  // exclusive
};

std::uint32_t fraction_of(std::uint32_t height, double f) {
    const double v = std::trunc(f * static_cast<double>(height));
    return v > 0.0 ? static_cast<std::uint32_t>(v) : 0;
}

// Light glyphs on the dark HUD: a pixel brighter than 128 is ink. A column needs two ink
// pixels so that stray noise pixels never form a glyph.
std::vector<ColumnRun> ink_column_runs(const GrayImage& g) {
    std::vector<ColumnRun> runs;
    bool in_run = false;
    for (std::uint32_t x = 0; x < g.width; ++x) {
        std::uint32_t ink = 0;
        for (std::uint32_t y = 0; y < g.height && ink < 2; ++y) {
            if (g.at(x, y) > 128) ++ink;
        }
        if (ink >= 2) {
            // The end is provisionally the region's width, so a run that still touches the last
            // column needs no closing step after the loop.
            if (!in_run) runs.push_back({x, g.width});
            in_run = true;
        } else if (in_run) {
            runs.back().end = x;
            in_run = false;
        }
    }
    return runs;
}

}  // namespace

std::optional<DigitGroup> isolate_digits(const GrayImage& region) {
    const std::vector<ColumnRun> runs = ink_column_runs(region);
    if (runs.empty()) return std::nullopt;

    // At a height of 24 the limit is trunc(6.48) = 6: a gap of 6 columns still joins, one of 7
    // ends the group.
    const std::uint32_t gap_limit = fraction_of(region.height, 0.27);
    std::size_t first = runs.size() - 1;
    while (first > 0) {
        const ColumnRun& left = runs[first - 1];
        const std::uint32_t start = runs[first].start;
        const std::uint32_t gap = start > left.end ? start - left.end : 0;
        if (gap > gap_limit) break;
        --first;
    }
    const std::uint32_t group_start = runs[first].start;
    const std::uint32_t group_end = runs.back().end;

    const std::uint32_t margin = fraction_of(region.height, 0.1);
    // Stops at column 0 where the unsigned subtraction would wrap. The margin is never larger than
    // the gap limit, so it cannot reach into the run beyond the gap that ended the group.
    const std::uint32_t x0 = std::min(group_start > margin ? group_start - margin : 0, region.width);
    const auto x1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{group_end} + margin, region.width));
    const std::uint32_t width = std::min(region.width - x0, x1 - x0);

    DigitGroup group;
    group.glyphs = static_cast<std::uint32_t>(runs.size() - first);
    group.image.width = width;
    group.image.height = region.height;
    group.image.pixels.resize(std::size_t{width} * region.height);
    for (std::uint32_t y = 0; y < region.height; ++y) {
        const auto* src = region.pixels.data() + std::size_t{y} * region.width + x0;
        std::copy(src, src + width, group.image.pixels.data() + std::size_t{y} * width);
    }
    return group;
}

}  // namespace lanewatch
