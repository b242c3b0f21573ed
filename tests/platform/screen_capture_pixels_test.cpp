/*
 * Checks two pure functions of the capture layer with fixed data, so no screen or window is
 * needed: the conversion of padded BGRA rows to packed RGBA, and the choice of the name shown for
 * an application.
 */
#include "platform/windows/screen_capture_pixels.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lanewatch::platform::windows {
namespace {

TEST(BgraToRgba, SwapsRedAndBlueFillsAlphaAndSkipsRowPadding) {
    // Two rows of two pixels, each row padded to 12 bytes; the fourth byte is GDI's garbage.
    const std::vector<std::uint8_t> dib = {
        1, 2, 3, 0,     4, 5, 6, 77,     0xEE, 0xEE, 0xEE, 0xEE,
        7, 8, 9, 200,   10, 11, 12, 0,   0xEE, 0xEE, 0xEE, 0xEE,
    };
    // Two pixels take 8 bytes but the row stride is 12, so the second row must be read from byte
    // 12. Its first pixel 7, 8, 9, 200 becomes 9, 8, 7, 255.
    const RgbaImage image = bgra_to_rgba(dib.data(), 12, 2, 2);
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    const std::vector<std::uint8_t> expected = {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255};
    EXPECT_EQ(image.pixels, expected);
}

TEST(ApplicationName, DescriptionThenProductThenFileName) {
    using Text = std::optional<std::string>;
    struct Case {
        Text description, product, file, expected;
    };
    // An empty text counts as missing: "" as description falls through to the product, and three
    // empty texts give nullopt, not "".
    const Case cases[] = {
        {"League of Legends (TM) Client", "League of Legends", "League of Legends.exe", "League of Legends (TM) Client"},
        {std::nullopt, "League of Legends", "League of Legends.exe", "League of Legends"},
        {"", "League of Legends", "x.exe", "League of Legends"},
        {std::nullopt, std::nullopt, "League of Legends.exe", "League of Legends.exe"},
        {"", "", "", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(application_name(c.description, c.product, c.file), c.expected) << c.file.value_or("(none)");
    }
}

}  // namespace
}  // namespace lanewatch::platform::windows
