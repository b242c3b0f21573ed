/*
 * Reads a number from a grey image with Tesseract, using language data linked into the program.
 * Starting the engine places that data in a folder the library can open and limits recognition to
 * digits. A reading isolates the digits of a region, then follows a schedule of levels and page
 * modes, each level giving a pass image that is recognised and parsed. Failures handled here come
 * back as an empty optional. One library handle carries the mode and the image from call to call,
 * so readings on the same engine must not overlap.
 */
#include "ocr/engine.hpp"

#include <array>
#include <deque>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <leptonica/allheaders.h>
#include <tesseract/capi.h>

#include "ocr/pipeline.hpp"
#include "platform/file_paths.hpp"
#include "platform/known_folders.hpp"

extern "C" {
// Only the addresses of these two symbols matter: they bound the data, the end lying one past the
// last byte.
extern const unsigned char lanewatch_eng_traineddata_start[];
extern const unsigned char lanewatch_eng_traineddata_end[];
}

namespace lanewatch {

// Sole owner of the library handle. Copying is deleted because two owners would both delete it.
struct DigitEngine::Impl {
    TessBaseAPI* api = nullptr;
    explicit Impl(TessBaseAPI* a) : api(a) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        TessBaseAPIEnd(api);
        TessBaseAPIDelete(api);
    }
};

DigitEngine::DigitEngine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, where Impl is complete; unique_ptr cannot
// destroy a type that is only declared.
DigitEngine::DigitEngine(DigitEngine&&) noexcept = default;
DigitEngine& DigitEngine::operator=(DigitEngine&&) noexcept = default;
DigitEngine::~DigitEngine() = default;

std::span<const unsigned char> embedded_language_data() {
    return {lanewatch_eng_traineddata_start, lanewatch_eng_traineddata_end};
}

namespace {

namespace fs = std::filesystem;

// Written beside the target and renamed over it, so an interrupted write never leaves a
// truncated file that a later start would take as present.
bool write_language_data(const fs::path& file) {
    // The random suffix keeps two programs starting together from writing into the same temporary
    // file.
    std::random_device rd;
    fs::path tmp = file;
    tmp += ".tmp" + std::to_string(rd());
    const auto data = embedded_language_data();
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Closed before the check, because closing writes out what is still buffered and may be
        // the first step to fail, as on a full disk.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

std::optional<DigitEngine> init_digit_engine(const fs::path& temp_base) {
    try {
        const fs::path dir = temp_base / "lanewatch_tessdata";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return std::nullopt;

        const fs::path file = dir / "eng.traineddata";
        const fs::file_status status = fs::status(file, ec);
        // An error while asking is treated like a missing file: the data is written.
        if (ec || !fs::exists(status)) {
            if (!write_language_data(file)) return std::nullopt;
        }

        // A folder whose name is not text is refused, as anywhere else the path is shown.
        if (!platform::path_to_utf8(dir)) return std::nullopt;
        // Tesseract opens its files with fopen: it needs the folder spelled as fopen takes it.
        const std::optional<std::string> datapath = platform::c_library_path(dir);
        if (!datapath) return std::nullopt;

        TessBaseAPI* api = TessBaseAPICreate();
        if (api == nullptr) return std::nullopt;
        // Takes ownership before the initialisation, so that a failure there still ends and
        // deletes the handle.
        auto impl = std::make_unique<DigitEngine::Impl>(api);
        if (TessBaseAPIInit3(api, datapath->c_str(), "eng") != 0) return std::nullopt;
        (void)TessBaseAPISetVariable(api, "tessedit_char_whitelist", "0123456789");
        (void)TessBaseAPISetVariable(api, "debug_file", platform::null_device());
        return DigitEngine(std::move(impl));
    } catch (...) {
        // Exceptions, such as from path handling or memory, become the same empty result as the
        // other failures.
        return std::nullopt;
    }
}

std::optional<DigitEngine> init_digit_engine() { return init_digit_engine(platform::temp_dir()); }

std::optional<std::int64_t> recognize_pass_image(DigitEngine& engine, const GrayImage& pass, std::string_view mode) {
    const std::optional<std::string> png = encode_png_gray(pass);
    if (!png) return std::nullopt;

    TessBaseAPI* api = engine.impl().api;
    // A string_view need not end in a null character, which the C interface requires.
    const std::string mode_text(mode);
    if (!TessBaseAPISetVariable(api, "tessedit_pageseg_mode", mode_text.c_str())) return std::nullopt;

    PIX* pix = pixReadMem(reinterpret_cast<const l_uint8*>(png->data()), png->size());
    if (pix == nullptr) return std::nullopt;
    TessBaseAPISetImage2(api, pix);
    char* text = TessBaseAPIGetUTF8Text(api);
    // Released before the text is tested, so a failed recognition does not leak the image.
    pixDestroy(&pix);
    if (text == nullptr) return std::nullopt;
    // The text belongs to the library and goes back through TessDeleteText, so parsing works on a
    // copy.
    const std::string copy(text);
    TessDeleteText(text);
    return parse_reading_text(copy);
}

std::optional<std::int64_t> recognize_pass(DigitEngine& engine, const GrayImage& digits, std::uint8_t level,
                                           std::string_view mode) {
    return recognize_pass_image(engine, prepare_pass_pixels(digits, level), mode);
}

std::optional<std::int64_t> read_digit_group(const DigitGroup& group, const PassRecognizer& recognize) {
    // Pass images by level, prepared on first use (a deque, so references to them stay valid).
    std::deque<std::pair<std::uint8_t, GrayImage>> passes;
    const auto pass_for = [&](std::uint8_t level) -> const GrayImage& {
        for (const auto& [l, image] : passes)
            if (l == level) return image;
        return passes.emplace_back(level, prepare_pass_pixels(group.image, level)).second;
    };
    // What this stage recognised so far: the level whose pass image was read, and the reading.
    std::string_view stage_mode;
    std::vector<std::pair<std::uint8_t, std::optional<std::int64_t>>> recognised;
    return read_with_schedule(group.glyphs, [&](std::uint8_t level, std::string_view mode) {
        // A reading holds for one mode only and is dropped when the mode changes. The pass images
        // depend on the level alone and are kept for the whole group.
        if (mode != stage_mode) {
            stage_mode = mode;
            recognised.clear();
        }
        const GrayImage& pass = pass_for(level);
        // Different levels can give identical pixels. If 120 and 130 did, 130 would return the
        // reading of 120, even an empty one, without another recognition. Nothing is added to the
        // list then, as the image is already in it.
        for (const auto& [earlier, reading] : recognised)
            if (pass_for(earlier) == pass) return reading;
        const std::optional<std::int64_t> reading = recognize(pass, mode);
        recognised.emplace_back(level, reading);
        return reading;
    });
}

std::optional<std::int64_t> read_cs(DigitEngine& engine, const GrayImage& region) {
    const std::optional<DigitGroup> group = isolate_digits(region);
    // A region without a digit group ends here, before the engine is used.
    if (!group) return std::nullopt;
    return read_digit_group(*group, [&](const GrayImage& pass, std::string_view mode) {
        return recognize_pass_image(engine, pass, mode);
    });
}

}  // namespace lanewatch
