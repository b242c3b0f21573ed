// The reader on real in-game screens (the game's own font and background), read as the worker
// reads a screen: the strip in a black frame of its screenshot's size, the counter region cut out.
// The strips live beside the source tree, never in it; without them the test says so and skips.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"
#include "pass_record.hpp"
#include "real_hud.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

// No confident wrong number on any strip; every lossless or near-lossless 1920x1080 strip exact
// (their single zeros included, which only one line-mode pass reads).
TEST(RealHud, NoWrongReadingAndEveryFullHdStripExact) {
    const auto folder = ocr_eval::real_hud_folder();
    if (!folder) GTEST_SKIP() << "no real HUD strips beside the source tree (set LANEWATCH_REAL_HUD)";
    const auto strips = ocr_eval::load_real_strips(*folder);
    ASSERT_TRUE(strips.has_value()) << strips.error();
    ASSERT_FALSE(strips->empty());
    testkit::ScratchDir temp;
    auto engine = init_digit_engine(temp.path());
    ASSERT_TRUE(engine);
    std::map<std::string, int> exact;
    for (const auto& strip : *strips) {
        const GrayImage region =
            crop_region_gray(ocr_eval::frame_of(strip), compute_cs_region(strip.width, strip.height));
        const auto got = read_cs(*engine, region);
        const std::string size = std::to_string(strip.width) + "x" + std::to_string(strip.height);
        // The passes say why, should it fail.
        SCOPED_TRACE(strip.file + " (" + size + ", " + std::to_string(strip.cs) + "): " +
                     ocr_eval::describe(ocr_eval::record_passes(*engine, region)));
        if (got) {
            EXPECT_EQ(*got, strip.cs) << "a wrong reading";
        }
        if (strip.width == 1920 && strip.height == 1080) {
            EXPECT_TRUE(got) << "no reading of a full-HD strip";
        }
        exact[size] += got == std::int64_t(strip.cs) ? 1 : 0;
    }
    for (const auto& [size, n] : exact) RecordProperty("exact_" + size, n);
}

}  // namespace
}  // namespace lanewatch
