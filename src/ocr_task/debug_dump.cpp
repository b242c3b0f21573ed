/*
 * Turns suspicious captures into numbered PNG files under a per-match directory. open_debug_dump
 * creates the directory and hands back an OcrDebugDump, whose counter save_debug_frame then uses
 * for the attempt limit and the file names. Each save builds the name, encodes the pixels in
 * memory with Leptonica and writes the bytes out. Failures while saving end as a warning event and
 * do not reach the caller, so a full disk costs screenshots but not readings.
 */
#include "ocr_task/debug_dump.hpp"

#include <leptonica/allheaders.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <system_error>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "platform/errno_text.hpp"
#include "platform/file_paths.hpp"
#include "platform/known_folders.hpp"
#include "support/diag.hpp"

namespace lanewatch {
namespace {

constexpr std::string_view debug_target = "lanewatch::ocr::debug";

struct PixDeleter {
    // pixDestroy takes the address of the pointer so it can null it. Here that is the by-value
    // parameter, which is enough because unique_ptr drops its own copy.
    void operator()(PIX* pix) const { pixDestroy(&pix); }
};

// Writes all bytes or gives the operating system's error text.
std::optional<std::string> write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(platform::open_file(path, "wb"), &std::fclose);
    if (!file) return platform::errno_message(errno);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return platform::errno_message(errno);
    // Buffered bytes may reach the disk only at close, so a full disk can show up here after
    // fwrite succeeded. release() gives up ownership first; otherwise the deleter would close the
    // same stream a second time.
    if (std::fclose(file.release()) != 0) return platform::errno_message(errno);
    return std::nullopt;
}

}  // namespace

std::optional<OcrDebugDump> open_debug_dump(const std::filesystem::path& temp_dir) {
    const std::string stamp = fmt::format("{:%Y-%m-%d_%H-%M-%S}", fmt::localtime(std::time(nullptr)));
    std::filesystem::path directory = temp_dir / "lanewatch_debug_ocr" / stamp;
    std::error_code error;
    // The error_code overloads keep filesystem failures from throwing, so they become an empty
    // result and the match runs without a dump.
    std::filesystem::create_directories(directory, error);
    // create_directories reports no error for an existing directory, but a file in the way is one.
    if (error || !std::filesystem::is_directory(directory, error)) return std::nullopt;
    diag::info(debug_target, "debug-ocr: writing screenshots to " + platform::path_display(directory));
    return OcrDebugDump{std::move(directory), 0};
}

std::optional<OcrDebugDump> open_debug_dump() { return open_debug_dump(platform::temp_dir()); }

std::string debug_tag_text(DebugTag tag, std::int64_t reading) {
    switch (tag) {
        case DebugTag::Fail: return "fail";
        case DebugTag::Regress: return fmt::format("regress_cs{}", reading);
        case DebugTag::Jump: return fmt::format("jump_cs{}", reading);
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // still warn when a new tag is not handled.
    return "fail";
}

std::string debug_frame_name(std::uint32_t width, std::uint32_t height, std::uint64_t counter, DebugTag tag,
                             std::int64_t reading) {
    // The counter is padded to four digits so names of one size sort in capture order: 1920, 1080,
    // 7, Regress and 42 give "lanewatch_ocr_1920x1080_0007_regress_cs42.png".
    return fmt::format("lanewatch_ocr_{}x{}_{:04}_{}.png", width, height, counter, debug_tag_text(tag, reading));
}

std::optional<std::string> encode_rgba_png(const RgbaImage& image) {
    // Leptonica takes signed 32-bit sizes, hence the 0x7fffffff bound. It also keeps the byte
    // count below 2^64, so with a 64-bit size_t the product cannot wrap and let a short buffer
    // through to the copy loop.
    if (image.width == 0 || image.height == 0 || image.width > 0x7fffffff || image.height > 0x7fffffff ||
        image.pixels.size() < std::size_t{image.width} * image.height * 4)
        return std::nullopt;
    std::unique_ptr<PIX, PixDeleter> pix(
        pixCreate(static_cast<l_int32>(image.width), static_cast<l_int32>(image.height), 32));
    if (!pix) return std::nullopt;
    // Four samples per pixel makes the PNG writer keep the alpha channel.
    pixSetSpp(pix.get(), 4);
    l_uint32* data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    const std::uint8_t* src = image.pixels.data();
    for (std::uint32_t y = 0; y < image.height; ++y) {
        l_uint32* row = data + std::size_t{y} * static_cast<std::size_t>(wpl);
        for (std::uint32_t x = 0; x < image.width; ++x, src += 4) {
            // Leptonica keeps a pixel as one 32-bit word with red in the highest byte. Shifting
            // instead of copying bytes makes the result independent of the machine's byte order:
            // samples 11 22 33 44 (hex) become 0x11223344.
            row[x] = (l_uint32{src[0]} << L_RED_SHIFT) | (l_uint32{src[1]} << L_GREEN_SHIFT) |
                     (l_uint32{src[2]} << L_BLUE_SHIFT) | (l_uint32{src[3]} << L_ALPHA_SHIFT);
        }
    }
    l_uint8* bytes = nullptr;
    size_t size = 0;
    if (pixWriteMem(&bytes, &size, pix.get(), IFF_PNG) != 0 || bytes == nullptr) {
        if (bytes) lept_free(bytes);
        return std::nullopt;
    }
    // The PNG is copied out first because the buffer belongs to Leptonica's allocator and has to
    // go back through lept_free.
    std::string png(reinterpret_cast<const char*>(bytes), size);
    lept_free(bytes);
    return png;
}

void save_debug_frame(OcrDebugDump& dump, const RgbaImage& capture, std::uint32_t width, std::uint32_t height,
                      DebugTag tag, std::int64_t reading) {
    if (dump.counter >= debug_frame_limit) return;
    const std::filesystem::path path = dump.directory / debug_frame_name(width, height, dump.counter, tag, reading);
    // Advanced before encoding, so a failed attempt uses up its number and a display that keeps
    // failing still reaches the limit.
    ++dump.counter;
    std::optional<std::string> error;
    if (auto png = encode_rgba_png(capture)) {
        error = write_file(path, *png);
    } else {
        error = "PNG encoding failed";
    }
    if (error) diag::warn(debug_target, "debug-ocr: save failed", {{"error", *error}, {"path", platform::path_display(path)}});
}

}  // namespace lanewatch
