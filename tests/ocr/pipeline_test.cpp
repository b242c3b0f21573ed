#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ocr/pipeline.hpp"

namespace lanewatch {
namespace {

GrayImage filled(std::uint32_t w, std::uint32_t h, std::uint8_t v) {
    return GrayImage{w, h, std::vector<std::uint8_t>(std::size_t{w} * h, v)};
}

void fill_rect(GrayImage& g, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1, std::uint8_t v) {
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) g.pixels[std::size_t{y} * g.width + x] = v;
}

std::vector<std::uint8_t> row(const GrayImage& g, std::uint32_t y) {
    return {g.pixels.begin() + std::ptrdiff_t(y) * g.width, g.pixels.begin() + std::ptrdiff_t(y + 1) * g.width};
}

struct RegionCase {
    std::uint32_t w, h;
    CsRegion expected;
};

TEST(ComputeCsRegion, ScalesWithHeightAndClampsToTheCapture) {
    const RegionCase cases[] = {
        {1920, 1080, {1757, 2, 70, 24}}, {2560, 1440, {2342, 2, 93, 32}}, {3440, 1440, {3222, 2, 93, 32}},
        {3840, 2160, {3514, 4, 140, 48}}, {1920, 1200, {1738, 2, 77, 26}}, {1366, 768, {1250, 1, 49, 17}},
        {1280, 720, {1171, 1, 46, 16}},
        // Narrower than the box's offset: x clamps to 0 and the width is what the capture has.
        {100, 1080, {0, 2, 70, 24}}, {50, 1080, {0, 2, 50, 24}},
        {0, 0, {0, 0, 0, 0}}, {1920, 0, {1920, 0, 0, 0}},
        // 1 pixel tall: y truncates to 0, the height to 0.
        {10, 1, {9, 0, 0, 0}},
        // The largest capture: double precision all the way, truncated once per value.
        {4294967295u, 4294967295u, {3646745379u, 7953643u, 278377509u, 95443717u}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compute_cs_region(c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
}

RgbaImage rgba(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> px) { return {w, h, std::move(px)}; }

TEST(CropRegionGray, ConvertsWithRoundedLumaAndIgnoresAlpha) {
    // 3x1: white, pure red, pure green with alpha 0, then the same row again below.
    const RgbaImage cap = rgba(3, 2, {255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 0,  //
                                      0, 0, 255, 255, 10, 20, 30, 255, 1, 1, 1, 255});
    const GrayImage g = crop_region_gray(cap, {0, 0, 3, 2});
    ASSERT_EQ(g.width, 3u);
    ASSERT_EQ(g.height, 2u);
    // 0.2126*255 = 54.2, 0.7152*255 = 182.4, 0.0722*255 = 18.4, 2.126+14.304+2.166 = 18.6.
    EXPECT_EQ(g.pixels, (std::vector<std::uint8_t>{255, 54, 182, 18, 19, 1}));
}

TEST(CropRegionGray, ClampsTheRectangleToTheCapture) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 16; ++i) px.insert(px.end(), {std::uint8_t(i * 10), std::uint8_t(i * 10), std::uint8_t(i * 10), 255});
    const RgbaImage cap = rgba(4, 4, px);

    const GrayImage inside = crop_region_gray(cap, {1, 2, 2, 1});
    EXPECT_EQ(inside.pixels, (std::vector<std::uint8_t>{90, 100}));

    const GrayImage partly = crop_region_gray(cap, {2, 3, 10, 10});
    EXPECT_EQ(partly.width, 2u);
    EXPECT_EQ(partly.height, 1u);
    EXPECT_EQ(partly.pixels, (std::vector<std::uint8_t>{140, 150}));

    const GrayImage outside = crop_region_gray(cap, {7, 9, 5, 5});
    EXPECT_EQ(outside.width, 0u);
    EXPECT_EQ(outside.height, 0u);
    EXPECT_TRUE(outside.pixels.empty());
}

// 24 px tall (gap limit 6, margin 2): a neighbouring shape, then three glyphs 2 px apart.
GrayImage hud_region() {
    GrayImage g = filled(60, 24, 30);
    fill_rect(g, 5, 8, 9, 16, 200);    // icon, ends at 9: 10 px left of the first glyph
    fill_rect(g, 19, 6, 24, 18, 220);  // glyphs [19,24) [26,31) [33,38)
    fill_rect(g, 26, 6, 31, 18, 220);
    fill_rect(g, 33, 6, 38, 18, 220);
    return g;
}

TEST(IsolateDigits, TakesTheRightmostGroupWithAMarginFromTheGrayImage) {
    const GrayImage g = hud_region();
    const auto group = isolate_digits(g);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->glyphs, 3u);
    ASSERT_EQ(group->image.width, 23u);  // 17 .. 40
    ASSERT_EQ(group->image.height, 24u);
    for (std::uint32_t y = 0; y < 24; ++y)
        for (std::uint32_t x = 0; x < 23; ++x) ASSERT_EQ(group->image.at(x, y), g.at(17 + x, y));
}

TEST(IsolateDigits, JoinsAGapUpToTheLimitAndNoWider) {
    GrayImage g = filled(40, 24, 0);
    fill_rect(g, 10, 5, 14, 15, 255);
    fill_rect(g, 20, 5, 24, 15, 255);  // gap 6: joined
    fill_rect(g, 31, 5, 35, 15, 255);  // gap 7 to the group: not joined
    auto group = isolate_digits(g);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->glyphs, 1u);
    EXPECT_EQ(group->image.width, 8u);  // 29 .. 37

    fill_rect(g, 31, 5, 35, 15, 0);
    fill_rect(g, 30, 5, 34, 15, 255);  // gap 6 now
    group = isolate_digits(g);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->glyphs, 3u);
    EXPECT_EQ(group->image.width, 28u);  // 8 .. 36
}

TEST(IsolateDigits, ColumnsNeedTwoInkPixelsAndLevel128IsBackground) {
    GrayImage noise = filled(30, 24, 0);
    for (std::uint32_t x = 0; x < 30; x += 2) noise.pixels[std::size_t{(x % 24)} * 30 + x] = 255;
    fill_rect(noise, 20, 0, 21, 24, 128);  // a full column exactly at the level is not ink
    EXPECT_FALSE(isolate_digits(noise));

    GrayImage one = filled(30, 24, 0);
    fill_rect(one, 25, 3, 26, 5, 129);  // two pixels just above the level: a glyph
    one.pixels[10 * 30 + 27] = 255;      // a lone pixel right of it changes nothing
    const auto group = isolate_digits(one);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->glyphs, 1u);
    EXPECT_EQ(group->image.width, 5u);  // 23 .. 28
}

TEST(IsolateDigits, RunAtTheEdgesAndEmptyRegions) {
    GrayImage g = filled(12, 24, 0);
    fill_rect(g, 0, 2, 3, 20, 255);
    fill_rect(g, 8, 2, 12, 20, 255);  // reaches the right edge
    const auto group = isolate_digits(g);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->glyphs, 2u);
    EXPECT_EQ(group->image.width, 12u);  // margin clamped on both sides

    EXPECT_FALSE(isolate_digits(GrayImage{}));
    EXPECT_FALSE(isolate_digits(filled(70, 1, 255)));  // one row can never hold two ink pixels
}

TEST(UpscaleLanczos, MatchesHandComputedWeightsWithTapsDroppedAtTheEdges) {
    // Centres map back as (dst + 0.5) / 3 - 0.5; beyond the image there are no taps, so the
    // outermost outputs see only the two real samples with weights L(1/3) and L(4/3):
    //   dst 0: 255 * L(4/3) / (L(1/3) + L(4/3)) = -55.96 -> 0
    //   dst 2: 255 * L(2/3) / (L(1/3) + L(2/3)) =  81.51 -> 82
    //   dst 3: symmetric, 173.49 -> 173;  dst 5: 310.96 -> 255.
    const std::vector<std::uint8_t> expected{0, 0, 82, 173, 255, 255};
    const GrayImage wide = upscale_lanczos3x(GrayImage{2, 1, {0, 255}});
    ASSERT_EQ(wide.width, 6u);
    ASSERT_EQ(wide.height, 3u);
    for (std::uint32_t y = 0; y < 3; ++y) EXPECT_EQ(row(wide, y), expected);

    const GrayImage tall = upscale_lanczos3x(GrayImage{1, 2, {0, 255}});
    ASSERT_EQ(tall.width, 3u);
    ASSERT_EQ(tall.height, 6u);
    for (std::uint32_t y = 0; y < 6; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) EXPECT_EQ(tall.at(x, y), expected[y]) << x << "," << y;
}

TEST(UpscaleLanczos, KeepsFlatImagesFlatAndSamplesOnCentresExactly) {
    const GrayImage flat = upscale_lanczos3x(filled(4, 5, 200));
    EXPECT_EQ(flat.width, 12u);
    EXPECT_EQ(flat.height, 15u);
    EXPECT_TRUE(std::all_of(flat.pixels.begin(), flat.pixels.end(), [](std::uint8_t v) { return v == 200; }));

    GrayImage checker = filled(5, 5, 0);
    for (std::size_t i = 0; i < checker.pixels.size(); i += 2) checker.pixels[i] = 255;
    const GrayImage up = upscale_lanczos3x(checker);
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 5; ++x) EXPECT_EQ(up.at(3 * x + 1, 3 * y + 1), checker.at(x, y));
}

TEST(PreparePassPixels, CutsTheInkBoxPlusFiveAndUpscalesBelowThirty) {
    GrayImage d = filled(30, 24, 20);
    fill_rect(d, 8, 5, 18, 19, 230);  // ink box 10 wide, 14 tall
    const GrayImage p = prepare_pass_pixels(d, 128);
    // x from 3, 20 wide; y from 0, 24 tall (14 + 10) -> tripled.
    ASSERT_EQ(p.width, 60u);
    ASSERT_EQ(p.height, 72u);
    EXPECT_EQ(p.at(3 * 5 + 1, 3 * 5 + 1), 0);    // ink is black
    EXPECT_EQ(p.at(3 * 14 + 1, 3 * 18 + 1), 0);
    EXPECT_EQ(p.at(1, 1), 255);                   // background is white
    EXPECT_EQ(p.at(3 * 19 + 1, 3 * 23 + 1), 255);
}

TEST(PreparePassPixels, LeavesTallCutsUnscaledAndBinary) {
    GrayImage d = filled(40, 45, 90);
    fill_rect(d, 10, 5, 20, 35, 100);  // 30 rows of ink at level 60 -> cut 40 tall
    const GrayImage p = prepare_pass_pixels(d, 60);  // 90 is brighter than 60: all ink
    ASSERT_EQ(p.width, 40u);
    ASSERT_EQ(p.height, 45u);
    EXPECT_TRUE(std::all_of(p.pixels.begin(), p.pixels.end(), [](std::uint8_t v) { return v == 0; }));

    const GrayImage q = prepare_pass_pixels(d, 95);  // only the 100 block is ink
    ASSERT_EQ(q.width, 20u);   // 5 .. 25
    ASSERT_EQ(q.height, 40u);  // 0 .. 40
    EXPECT_EQ(q.at(5, 5), 0);
    EXPECT_EQ(q.at(4, 5), 255);
    EXPECT_EQ(q.at(5, 4), 255);
    EXPECT_TRUE(std::all_of(q.pixels.begin(), q.pixels.end(), [](std::uint8_t v) { return v == 0 || v == 255; }));
}

TEST(PreparePassPixels, AllDarkGivesAllWhiteFullSize) {
    const GrayImage small = prepare_pass_pixels(filled(10, 24, 128), 128);  // equal is not brighter
    EXPECT_EQ(small.width, 30u);
    EXPECT_EQ(small.height, 72u);
    EXPECT_TRUE(std::all_of(small.pixels.begin(), small.pixels.end(), [](std::uint8_t v) { return v == 255; }));

    const GrayImage big = prepare_pass_pixels(filled(10, 30, 0), 60);
    EXPECT_EQ(big.width, 10u);
    EXPECT_EQ(big.height, 30u);
    EXPECT_TRUE(std::all_of(big.pixels.begin(), big.pixels.end(), [](std::uint8_t v) { return v == 255; }));
}

TEST(PreparePassImage, EncodesEightBitGrayPngThatDecodesToThePixels) {
    GrayImage d = filled(16, 24, 10);
    fill_rect(d, 6, 6, 10, 18, 240);
    const auto png = prepare_pass_image(d, 100);
    ASSERT_TRUE(png);
    const GrayImage expected = prepare_pass_pixels(d, 100);

    PIX* pix = pixReadMem(reinterpret_cast<const l_uint8*>(png->data()), png->size());
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pixGetDepth(pix), 8);
    EXPECT_EQ(std::uint32_t(pixGetWidth(pix)), expected.width);
    ASSERT_EQ(std::uint32_t(pixGetHeight(pix)), expected.height);
    for (std::uint32_t y = 0; y < expected.height; ++y)
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            l_uint32 v = 0;
            pixGetPixel(pix, l_int32(x), l_int32(y), &v);
            ASSERT_EQ(v, expected.at(x, y)) << x << "," << y;
        }
    pixDestroy(&pix);

    EXPECT_FALSE(encode_png_gray(GrayImage{}));
}

}  // namespace
}  // namespace lanewatch
