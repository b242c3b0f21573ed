// The end-to-end test paints the counter with the fake game window's font; the real reader
// must read it, or that test would fail for the wrong reason.
#include <gtest/gtest.h>

#include "hud.hpp"
#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"
#include "temp_dir.hpp"

namespace lanewatch {
namespace {

TEST(FakeHud, TheRealReaderReadsThePaintedCounter) {
    testing::TempDir temp;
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

}  // namespace
}  // namespace lanewatch
