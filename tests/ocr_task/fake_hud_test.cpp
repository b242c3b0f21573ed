// The end-to-end test paints the counter with the fake game window's HUD; the real reader
// must read it, or that test would fail for the wrong reason.
#include <gtest/gtest.h>

#include "hud.hpp"
#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

TEST(FakeHud, TheRealReaderReadsThePaintedCounter) {
    testkit::ScratchDir temp;
    auto engine = init_digit_engine(temp.path());
    ASSERT_TRUE(engine.has_value());
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1920, 1080}, {2560, 1440}};
    for (auto [width, height] : sizes) {
        for (std::uint32_t value : {0u, 7u, 23u, 41u, 57u, 168u, 999u}) {
            SCOPED_TRACE(::testing::Message() << width << "x" << height << " value " << value);
            const RgbaImage frame = fake_game::render_hud(width, height, value);
            const GrayImage region = crop_region_gray(frame, compute_cs_region(width, height));
            EXPECT_EQ(read_cs(*engine, region), std::optional<std::int64_t>(value));
        }
    }
}

// The window tool shows the whole frame, so nothing but the counter may be painted and
// every pixel must be opaque.
TEST(FakeHud, PaintsOnlyInsideTheCounterBox) {
    const std::uint32_t width = 1920, height = 1080;
    const RgbaImage frame = fake_game::render_hud(width, height, 888);
    const CsRegion box = compute_cs_region(width, height);
    bool inked = false;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* px = &frame.pixels[(std::size_t{y} * width + x) * 4];
            ASSERT_EQ(px[3], 255) << x << "," << y;
            const bool background = px[0] == 14 && px[1] == 20 && px[2] == 28;
            const bool inside = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
            if (!inside) {
                ASSERT_TRUE(background) << x << "," << y;
            }
            inked = inked || (inside && px[0] > 200);
        }
    }
    EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace lanewatch
