// The end-to-end tests paint the counter with the fake game window's HUD. The real reader must
// read it where the real game draws it, or those tests would pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "hud.hpp"
#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"
#include "real_hud.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

std::optional<std::int64_t> read_at(DigitEngine& engine, const RgbaImage& frame, CsRegion region) {
    return read_cs(engine, crop_region_gray(frame, region));
}

TEST(FakeHud, TheRealReaderReadsThePaintedCounter) {
    testkit::ScratchDir temp;
    auto engine = init_digit_engine(temp.path());
    ASSERT_TRUE(engine.has_value());
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1920, 1080}, {2560, 1440}, {1280, 1024}};
    for (auto [width, height] : sizes) {
        for (std::uint32_t value : {0u, 7u, 23u, 41u, 57u, 168u, 999u}) {
            SCOPED_TRACE(::testing::Message() << width << "x" << height << " value " << value);
            const RgbaImage frame = fake_game::render_hud(width, height, value);
            EXPECT_EQ(read_at(*engine, frame, compute_cs_region(width, height)), std::optional<std::int64_t>(value));
        }
    }
}

// A reader looking in the wrong place must fail on the fake HUD as it would on the game: moved
// right, the clock's icon comes in; moved left, the last digit is cut.
TEST(FakeHud, AMisplacedRegionMissesTheCounter) {
    testkit::ScratchDir temp;
    auto engine = init_digit_engine(temp.path());
    ASSERT_TRUE(engine.has_value());
    const RgbaImage frame = fake_game::render_hud(1920, 1080, 168);
    for (const int shift : {15, -30}) {
        SCOPED_TRACE(shift);
        CsRegion moved = compute_cs_region(1920, 1080);
        moved.x = static_cast<std::uint32_t>(static_cast<int>(moved.x) + shift);
        EXPECT_NE(read_at(*engine, frame, moved), std::optional<std::int64_t>(168));
    }
}

// Starts of the ink-column runs (columns with 2 or more pixels brighter than 128, as the reader
// counts them) between `from` and `to` px from the frame's right edge, in the top bar's rows.
std::vector<std::uint32_t> runs_from_right(const RgbaImage& frame, std::uint32_t from, std::uint32_t to) {
    const double s = frame.height / 1080.0;
    const auto rows = static_cast<std::uint32_t>(30 * s);
    std::vector<std::uint32_t> starts;
    bool in_run = false;
    for (std::uint32_t x = frame.width - from; x < frame.width - to; ++x) {
        int ink = 0;
        for (std::uint32_t y = 0; y < rows; ++y) {
            const std::uint8_t* px = &frame.pixels[(std::size_t{y} * frame.width + x) * 4];
            ink += 0.2126 * px[0] + 0.7152 * px[1] + 0.0722 * px[2] > 128 ? 1 : 0;
        }
        if (ink >= 2 && !in_run) starts.push_back(frame.width - x);
        in_run = ink >= 2;
    }
    return starts;
}

// The icon and the first digit against the real game's own screens, where they are at hand.
TEST(FakeHud, TheCounterSitsWhereTheRealGameDrawsIt) {
    const auto folder = ocr_eval::real_hud_folder();
    if (!folder) GTEST_SKIP() << "no real HUD strips beside the source tree (set LANEWATCH_REAL_HUD)";
    const auto strips = ocr_eval::load_real_strips(*folder);
    ASSERT_TRUE(strips.has_value()) << strips.error();
    int compared = 0;
    for (const auto& strip : *strips) {
        if (strip.width != 1920 || strip.height != 1080) continue;
        SCOPED_TRACE(strip.file);
        const auto real = runs_from_right(ocr_eval::frame_of(strip), 160, 128);
        const auto fake = runs_from_right(fake_game::render_hud(strip.width, strip.height, strip.cs), 160, 128);
        ASSERT_FALSE(real.empty());
        ASSERT_FALSE(fake.empty());
        EXPECT_NEAR(double(fake.front()), double(real.front()), 1.0) << "the icon's left edge";
        // The first digit: the first run 140 px or less from the right edge (the game's icon is
        // sometimes split in two runs).
        const auto digit = [](const std::vector<std::uint32_t>& runs) {
            for (const std::uint32_t r : runs)
                if (r <= 140) return double(r);
            return 0.0;
        };
        EXPECT_NEAR(digit(fake), digit(real), 1.0) << "the first digit's left edge";
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// The window tool shows the whole frame: nothing but the top bar's marks may be painted, and
// every pixel must be opaque.
TEST(FakeHud, PaintsOnlyTheTopBarsMarks) {
    for (const auto& [width, height] : {std::pair{1920u, 1080u}, {3840u, 2160u}}) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        const RgbaImage frame = fake_game::render_hud(width, height, 888);
        const double s = height / 1080.0;
        bool inked = false;
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* px = &frame.pixels[(std::size_t{y} * width + x) * 4];
                ASSERT_EQ(px[3], 255) << x << "," << y;
                const bool background = px[0] == fake_game::kBackground[0] && px[1] == fake_game::kBackground[1] &&
                                        px[2] == fake_game::kBackground[2];
                const bool in_bar = x >= width - 160 * s && y < 30 * s;
                if (!in_bar) {
                    ASSERT_TRUE(background) << x << "," << y;
                }
                inked = inked || (in_bar && px[0] > 200);
            }
        }
        EXPECT_TRUE(inked);
    }
}

}  // namespace
}  // namespace lanewatch
