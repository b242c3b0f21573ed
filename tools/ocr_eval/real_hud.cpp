/*
 * Turns a labelled set of screenshot strips into full-size RGBA frames. The folder lookup yields a
 * path only when labels.tsv is there; the loader then parses that table row by row and decodes the
 * PNG each row names. Loading is all or nothing: the first bad row or image ends it with an error
 * text. The size check made while loading is what lets the frame builder place a strip without
 * checking again.
 */
#include "real_hud.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include <leptonica/allheaders.h>

namespace lanewatch::ocr_eval {
namespace {

namespace fs = std::filesystem;

// The cells are views into the caller's line, so they last only while that buffer is unchanged.
// Empty cells are kept: "a\t\tb" gives three, and an empty line gives one.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return cells;
        start = tab + 1;
    }
}

std::optional<std::uint32_t> number(std::string_view text) {
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole cell must be digits: "12a" stops early, and an empty, signed or too large value
    // sets ec.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::expected<RgbaImage, std::string> read_png_rgba(const fs::path& file) {
    PIX* read = pixRead(file.string().c_str());
    if (read == nullptr) return std::unexpected("cannot read " + file.string());
    PIX* rgb = pixConvertTo32(read);
    // The converted image is held through its own handle, so the source is released here, before
    // the null check, and no return path leaks it.
    pixDestroy(&read);
    if (rgb == nullptr) return std::unexpected("cannot convert " + file.string());
    RgbaImage image{static_cast<std::uint32_t>(pixGetWidth(rgb)), static_cast<std::uint32_t>(pixGetHeight(rgb)), {}};
    image.pixels.reserve(std::size_t{image.width} * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            l_int32 r = 0, g = 0, b = 0;
            l_uint32 px = 0;
            pixGetPixel(rgb, static_cast<l_int32>(x), static_cast<l_int32>(y), &px);
            extractRGBValues(px, &r, &g, &b);
            image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                     static_cast<std::uint8_t>(b), 255});
        }
    }
    pixDestroy(&rgb);
    return image;
}

}  // namespace

std::optional<fs::path> real_hud_folder() {
    const char* set = std::getenv("LANEWATCH_REAL_HUD");
    const fs::path folder = set != nullptr && *set != '\0' ? fs::path(set) : fs::path(LANEWATCH_REAL_HUD_DIR);
    // With an error code, a missing or unreadable folder counts as absent instead of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(folder / "labels.tsv", ec)) return std::nullopt;
    return folder;
}

std::expected<std::vector<RealStrip>, std::string> load_real_strips(const fs::path& folder) {
    std::ifstream labels(folder / "labels.tsv");
    if (!labels) return std::unexpected("cannot open " + (folder / "labels.tsv").string());
    std::vector<RealStrip> strips;
    std::string line;
    std::getline(labels, line);  // the header
    while (std::getline(labels, line)) {
        // getline leaves the '\r' of a CRLF file, which would make the last cell fail to parse.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto cells = split_tabs(line);
        // Columns past the fourth are ignored; a short row leaves all three values empty and is
        // rejected below.
        const auto width = cells.size() > 3 ? number(cells[1]) : std::nullopt;
        const auto height = cells.size() > 3 ? number(cells[2]) : std::nullopt;
        const auto cs = cells.size() > 3 ? number(cells[3]) : std::nullopt;
        if (!width || !height || !cs) return std::unexpected("labels.tsv: cannot read the line \"" + line + "\"");
        auto strip = read_png_rgba(folder / std::string(cells[0]));
        if (!strip) return std::unexpected(strip.error());
        if (strip->width > *width || strip->height > *height)
            return std::unexpected(std::string(cells[0]) + " is larger than its screenshot");
        strips.push_back({std::string(cells[0]), *width, *height, *cs, std::move(*strip)});
    }
    return strips;
}

RgbaImage frame_of(const RealStrip& s) {
    RgbaImage frame{s.width, s.height, std::vector<std::uint8_t>(std::size_t{s.width} * s.height * 4, 0)};
    // Needs a strip no wider than the frame, or the unsigned subtraction wraps. For a 500-pixel
    // strip in a 1920-pixel frame, left is 1420, so row 1 starts at byte (1920 + 1420) * 4 =
    // 13360.
    const std::uint32_t left = s.width - s.strip.width;
    for (std::uint32_t y = 0; y < s.strip.height; ++y) {
        const auto* from = &s.strip.pixels[std::size_t{y} * s.strip.width * 4];
        std::copy(from, from + std::size_t{s.strip.width} * 4, &frame.pixels[(std::size_t{y} * s.width + left) * 4]);
    }
    // The zero fill left the padding transparent; this makes every pixel opaque.
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    return frame;
}

}  // namespace lanewatch::ocr_eval
