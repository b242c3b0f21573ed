/*
 * Exercises the debug screenshots from name to file: the frame names, the time-stamped directory,
 * the PNG contents, the limit of 100 and a failed write. Files go below a ScratchDir that each
 * such test creates for itself. The log recorder is shared by the whole process, so tests that
 * look at events install a CapturingRecorder just before the call and reset it to null before they
 * check what it caught.
 */
#include "ocr_task/debug_dump.hpp"

#include <leptonica/allheaders.h>

#include <chrono>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "support/diag.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

using testkit::ScratchDir;

// Red is x, green is y, blue is x + y and alpha is a fixed 200, so a pixel tells where it came
// from and swapped axes or channels show up. The casts wrap above 255, which the sizes used here
// do not reach.
RgbaImage gradient(std::uint32_t width, std::uint32_t height) {
    RgbaImage image{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                                     static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(200)});
    return image;
}

TEST(DebugDump, FrameNames) {
    // The counter is padded to at least four digits and grows beyond that, as 12345 shows. A Fail
    // name has no cs part, since there is no usable reading to put in it.
    EXPECT_EQ(debug_frame_name(2560, 1440, 0, DebugTag::Fail, 0), "lanewatch_ocr_2560x1440_0000_fail.png");
    EXPECT_EQ(debug_frame_name(1920, 1080, 7, DebugTag::Jump, 123), "lanewatch_ocr_1920x1080_0007_jump_cs123.png");
    EXPECT_EQ(debug_frame_name(1920, 1080, 99, DebugTag::Regress, 57), "lanewatch_ocr_1920x1080_0099_regress_cs57.png");
    EXPECT_EQ(debug_frame_name(8, 6, 12345, DebugTag::Fail, 0), "lanewatch_ocr_8x6_12345_fail.png");
}

TEST(DebugDump, OpensATimeStampedDirectory) {
    ScratchDir temp;
    auto recorder = std::make_shared<diag::CapturingRecorder>();
    diag::set_recorder(recorder);
    auto dump = open_debug_dump(temp.path());
    diag::set_recorder(nullptr);
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->counter, 0u);
    EXPECT_TRUE(std::filesystem::is_directory(dump->directory));
    EXPECT_EQ(dump->directory.parent_path(), temp.path() / "lanewatch_debug_ocr");
    // The name holds the local run's date and time, so the pattern checks its shape and not its
    // value.
    EXPECT_TRUE(std::regex_match(dump->directory.filename().string(),
                                 std::regex(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})")));
    auto events = recorder->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, diag::Level::Info);
    EXPECT_EQ(events[0].target, "lanewatch::ocr::debug");
    EXPECT_EQ(events[0].message, "debug-ocr: writing screenshots to " + dump->directory.string());
}

TEST(DebugDump, NoDumpWhenTheDirectoryCannotBeMade) {
    ScratchDir temp;
    // A regular file takes the name the parent directory needs, so creating anything beneath it
    // fails whatever rights the user running the test has.
    std::ofstream(temp.path() / "lanewatch_debug_ocr") << "a file in the way";
    auto recorder = std::make_shared<diag::CapturingRecorder>();
    diag::set_recorder(recorder);
    EXPECT_FALSE(open_debug_dump(temp.path()).has_value());
    diag::set_recorder(nullptr);
    EXPECT_TRUE(recorder->events().empty());
}

TEST(DebugDump, WritesTheWholeCaptureAsRgbaPng) {
    ScratchDir temp;
    // Built by hand instead of through open_debug_dump, so the file lands directly in the scratch
    // directory under a name known in advance.
    OcrDebugDump dump{temp.path(), 0};
    const RgbaImage capture = gradient(40, 30);
    save_debug_frame(dump, capture, 40, 30, DebugTag::Regress, 55);
    const auto path = temp.path() / "lanewatch_ocr_40x30_0000_regress_cs55.png";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(dump.counter, 1u);

    // Colour type 6 in the header is 8-bit RGBA.
    std::ifstream file(path, std::ios::binary);
    // A PNG starts with an 8-byte signature, 8 bytes of chunk length and type, then 4 bytes each
    // of width and height. That puts the bit depth at offset 24 and the colour type at 25.
    std::string header(26, '\0');
    file.read(header.data(), 26);
    EXPECT_EQ(header[24], 8);
    EXPECT_EQ(header[25], 6);

    PIX* pix = pixRead(path.string().c_str());
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pixGetWidth(pix), 40);
    EXPECT_EQ(pixGetHeight(pix), 30);
    l_int32 r = 0, g = 0, b = 0, a = 0;
    l_uint32 value = 0;
    // At x = 7, y = 3 the gradient gives 7, 3, 10 and 200. An alpha other than 255 proves that the
    // channel is stored and not flattened to opaque.
    pixGetPixel(pix, 7, 3, &value);
    extractRGBAValues(value, &r, &g, &b, &a);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(a, 200);
    pixDestroy(&pix);
}

TEST(DebugDump, StopsAfterOneHundredAttempts) {
    ScratchDir temp;
    OcrDebugDump dump{temp.path(), 0};
    const RgbaImage capture = gradient(4, 4);
    // Five calls more than the limit: they must neither write a file nor move the counter past
    // 100.
    for (int i = 0; i < 105; ++i) save_debug_frame(dump, capture, 4, 4, DebugTag::Fail, 0);
    EXPECT_EQ(dump.counter, 100u);
    const auto names = temp.file_names();
    ASSERT_EQ(names.size(), 100u);
    // These two checks need file_names in sorted order. Zero padding makes name order equal to
    // counter order, so the numbers run from 0000 to 0099.
    EXPECT_EQ(names.front(), "lanewatch_ocr_4x4_0000_fail.png");
    EXPECT_EQ(names.back(), "lanewatch_ocr_4x4_0099_fail.png");
}

TEST(DebugDump, FailedWriteWarnsAndStillCounts) {
    ScratchDir temp;
    // The "removed" directory is never created, so opening the file fails with the error text
    // expected below.
    OcrDebugDump dump{temp.path() / "removed", 0};
    auto recorder = std::make_shared<diag::CapturingRecorder>();
    diag::set_recorder(recorder);
    save_debug_frame(dump, gradient(4, 4), 4, 4, DebugTag::Jump, 70);
    diag::set_recorder(nullptr);
    // A failed write uses up its number too, so the limit bounds attempts and not files written.
    EXPECT_EQ(dump.counter, 1u);
    auto events = recorder->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, diag::Level::Warn);
    EXPECT_EQ(events[0].target, "lanewatch::ocr::debug");
    EXPECT_EQ(events[0].message, "debug-ocr: save failed");
    EXPECT_EQ(events[0].field("path"), (temp.path() / "removed" / "lanewatch_ocr_4x4_0000_jump_cs70.png").string());
    EXPECT_EQ(events[0].field("error"), "No such file or directory");
}

}  // namespace
}  // namespace lanewatch
