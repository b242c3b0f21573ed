#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "counter_render.hpp"
#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"

namespace lanewatch {
namespace {

namespace fs = std::filesystem;

TEST(ParseReadingText, AcceptsOnlyAPlainSignedInteger) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"  42 \n", 42},
        {"\t\r\n42\f\v", 42},
        {"\xC2\xA0" "42\xE3\x80\x80", 42},  // no-break space and ideographic space
        {"\xE2\x80\xA8" "7\xC2\x85", 7},    // line separator, next line
        {"+5", 5},
        {"-12", -12},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {" \n ", std::nullopt},
        {"4 2", std::nullopt},
        {"42\n43", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"++5", std::nullopt},
        {"12a", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt},  // a full-width digit is not ASCII
        {"\xE2\x80\x8B" "1", std::nullopt},  // zero-width space is not white space
        {"0x1F", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_reading_text(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DecimalDigitCount, CountsDigitsWithoutTheSign) {
    const std::pair<std::int64_t, std::uint32_t> cases[] = {
        {0, 1}, {7, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {999, 3}, {1000, 4}, {-5, 1}, {-123, 3},
    };
    for (const auto& [v, n] : cases) EXPECT_EQ(decimal_digit_count(v), n) << v;
}

// Disagreement never becomes a confident number: a tie or a value read once gives nothing.
TEST(VoteCandidates, TheValueReadMoreOftenThanAnyOtherAndAtLeastTwice) {
    struct Case {
        std::vector<std::int64_t> values;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{0}, std::nullopt},                    // a lone reading
        {{123, 128, 129}, std::nullopt},        // three lone readings: the first is not preferred
        {{5, 6, 6, 5}, std::nullopt},           // a tie, whichever comes first
        {{19, 10, 19, 10, 10, 19}, std::nullopt},
        {{123, 123, 128}, 123},
        {{128, 123, 123}, 123},
        {{7, 7}, 7},
        {{4, 1, 4, 1, 1}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(vote_candidates(c.values), c.expected) << ::testing::PrintToString(c.values);
}

// What the schedule asked for, with the reading it was given per (mode, level).
struct Script {
    std::vector<std::pair<std::string, int>> asked;
    std::vector<std::optional<std::int64_t>> stage1, stage2;  // by level 128, 100, 60
    PassAttempt attempt() {
        return [this](std::uint8_t level, std::string_view mode) {
            asked.emplace_back(std::string(mode), level);
            const int i = level == 128 ? 0 : level == 100 ? 1 : 2;
            return mode == "7" ? stage1[std::size_t(i)] : stage2[std::size_t(i)];
        };
    }
};

// Stage 1 stands alone only when unanimous; otherwise both stages' kept readings vote. The
// readings of soft real glyphs are among the cases (a 10 read as 19 at one or two levels).
TEST(ReadWithSchedule, UnanimousFirstStageElseBothStagesVote) {
    using Asked = std::vector<std::pair<std::string, int>>;
    const Asked stage1_only{{"7", 128}, {"7", 100}, {"7", 60}};
    const Asked both{{"7", 128}, {"7", 100}, {"7", 60}, {"13", 128}, {"13", 100}, {"13", 60}};
    const auto none = std::nullopt;
    struct Case {
        const char* what;
        std::uint32_t glyphs;
        std::vector<std::optional<std::int64_t>> stage1, stage2;
        std::optional<std::int64_t> expected;
        Asked asked;
    };
    const Case cases[] = {
        {"unanimous", 3, {123, 123, 123}, {1, 1, 1}, 123, stage1_only},
        {"unanimous with a pass that read nothing", 2, {42, none, 42}, {}, 42, stage1_only},
        {"two of three are not enough", 2, {19, 10, 10}, {10, 10, 10}, 10, both},
        {"two of three outvoted by stage 2", 2, {19, 19, 10}, {10, 10, 10}, 10, both},
        {"a tie over both stages", 2, {19, 10, 19}, {10, 10, 19}, none, both},
        {"a tie of stage 2 values", 2, {392, 32, 39}, {39, 59, 59}, none, both},
        {"three lone readings, one confirmed", 3, {123, 128, 129}, {123, none, none}, 123, both},
        {"three lone readings, none confirmed", 3, {123, 128, 129}, {}, none, both},
        {"a lone pass confirmed by stage 2", 1, {0, none, none}, {0, none, 0}, 0, both},
        {"a lone pass against one of stage 2", 1, {0, none, none}, {1, none, none}, none, both},
        {"a lone pass alone", 1, {0, none, none}, {}, none, both},
        {"a reading of the wrong digit count spoils unanimity", 3, {7, 123, 123}, {123, none, 128}, 123, both},
        {"stage 1 kept nothing", 2, {7, 7, 7}, {41, 42, 42}, 42, both},
        {"nothing kept anywhere", 3, {7, 1234, 12}, {5, 5, none}, none, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s{{}, c.stage1, c.stage2.empty() ? std::vector<std::optional<std::int64_t>>(3) : c.stage2};
        EXPECT_EQ(read_with_schedule(c.glyphs, s.attempt()), c.expected);
        EXPECT_EQ(s.asked, c.asked);
    }
}

// Levels whose pass images are identical are recognised once per stage; each distinct image
// reads as its own value, so the outcome must be that of recognising every level.
TEST(ReadDigitGroup, RecognisesEachDistinctPassImageOncePerStage) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> shades;  // the digit image's pixel values, cycled over a 12 x 24 image
        bool stage1_reads = true;          // false: mode "7" reads nothing, so stage 2 runs
        std::vector<std::string> modes;    // of the recognitions made
    };
    const Case cases[] = {
        {"two-valued: one image for all levels", {0, 255}, true, {"7"}},
        // Two images read differently: stage 1 is not unanimous, so stage 2 reads them too.
        {"128 and 100 alike, 60 apart", {0, 80, 255}, true, {"7", "7", "13", "13"}},
        {"anti-aliased: three images", {50, 90, 120, 200}, true, {"7", "7", "7", "13", "13", "13"}},
        {"stage 2 recognises its images afresh", {0, 80, 255}, false, {"7", "7", "13", "13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DigitGroup group{GrayImage{12, 24, {}}, 2};
        for (std::size_t i = 0; i < 12 * 24; ++i) group.image.pixels.push_back(c.shades[(i / 3) % c.shades.size()]);
        std::vector<GrayImage> distinct;
        std::vector<std::string> modes;
        const auto reading = [&](const GrayImage& pass, std::string_view mode) -> std::optional<std::int64_t> {
            if (mode == "7" && !c.stage1_reads) return std::nullopt;
            auto known = std::find(distinct.begin(), distinct.end(), pass);
            if (known == distinct.end()) known = distinct.insert(distinct.end(), pass);
            return 40 + (known - distinct.begin());
        };
        const auto every_level = read_with_schedule(2, [&](std::uint8_t level, std::string_view mode) {
            return reading(prepare_pass_pixels(group.image, level), mode);
        });
        const auto once = read_digit_group(group, [&](const GrayImage& pass, std::string_view mode) {
            modes.emplace_back(mode);
            return reading(pass, mode);
        });
        EXPECT_EQ(once, every_level);
        EXPECT_EQ(modes, c.modes);
    }
}

class TempBase : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("lanewatch_ocr_test_" + std::to_string(std::random_device{}()));
        fs::create_directories(base_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    fs::path data_file() const { return base_ / "lanewatch_tessdata" / "eng.traineddata"; }
    fs::path base_;
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

TEST_F(TempBase, WritesTheEmbeddedDataWhenMissingAndStarts) {
    const auto data = embedded_language_data();
    ASSERT_EQ(data.size(), 4113088u);
    const fs::path nested = base_ / "not" / "yet";  // missing parents are created

    auto engine = init_digit_engine(nested);
    ASSERT_TRUE(engine);
    const fs::path file = nested / "lanewatch_tessdata" / "eng.traineddata";
    const std::string written = read_all(file);
    ASSERT_EQ(written.size(), data.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), data.begin(),
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }));
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename(), "eng.traineddata") << "left behind: " << entry.path();

    // A deleted file is written again on the next start.
    fs::remove(file);
    EXPECT_TRUE(init_digit_engine(nested));
    EXPECT_EQ(fs::file_size(file), data.size());
}

TEST_F(TempBase, LeavesAPresentFileAlone) {
    ASSERT_TRUE(init_digit_engine(base_));
    // Back-dated: a rewrite, in place or by rename, would carry the current time.
    fs::last_write_time(data_file(), fs::file_time_type::clock::now() - std::chrono::hours(48));
    const auto stamp = fs::last_write_time(data_file());  // as stored: Windows keeps 100 ns steps
    ASSERT_TRUE(init_digit_engine(base_));
    EXPECT_EQ(fs::last_write_time(data_file()), stamp);

    // Any size counts as present: a damaged file is used as it is, so the engine fails.
    std::ofstream(data_file(), std::ios::binary | std::ios::trunc) << "junk";
    EXPECT_FALSE(init_digit_engine(base_));
    EXPECT_EQ(read_all(data_file()), "junk");
}

TEST_F(TempBase, FailsWithoutAUsableDirectory) {
    std::ofstream(base_ / "plain_file") << "x";
    EXPECT_FALSE(init_digit_engine(base_ / "plain_file"));  // cannot create a directory in a file

    fs::create_directories(base_ / "lanewatch_tessdata" / "eng.traineddata" / "sub");
    EXPECT_FALSE(init_digit_engine(base_));  // the data "file" is a directory: Tesseract cannot read it

#ifndef _WIN32
    // A name that is not text exists only where names are bytes; on Windows every name is.
    EXPECT_FALSE(init_digit_engine(base_ / std::string("bad\xff" "name")));  // not UTF-8
#endif
}

class Engine : public TempBase {
protected:
    void SetUp() override {
        TempBase::SetUp();
        engine_ = init_digit_engine(base_);
        ASSERT_TRUE(engine_);
    }
    std::optional<DigitEngine> engine_;
};

GrayImage counter_region(std::uint32_t w, std::uint32_t h, std::uint32_t value, const ocr_eval::CounterLook& look) {
    const RgbaImage frame = ocr_eval::render_counter_frame(w, h, value, look, 99);
    return crop_region_gray(frame, compute_cs_region(w, h));
}

TEST_F(Engine, ReadsRenderedCounters) {
    const ocr_eval::CounterLook look;
    for (const auto& [w, h] : {std::pair{1920u, 1080u}, {3840u, 2160u}}) {
        for (const std::uint32_t value : {0u, 7u, 42u, 309u, 847u}) {
            EXPECT_EQ(read_cs(*engine_, counter_region(w, h, value, look)), std::int64_t(value)) << w << "x" << h;
        }
    }
}

TEST_F(Engine, RecognizePassReadsOneAttempt) {
    const auto group = isolate_digits(counter_region(1920, 1080, 64, {}));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->glyphs, 2u);
    EXPECT_EQ(recognize_pass(*engine_, group->image, 128, "7"), 64);
    EXPECT_EQ(recognize_pass(*engine_, group->image, 100, "13"), 64);
    EXPECT_FALSE(recognize_pass(*engine_, group->image, 128, "not a mode"));
    EXPECT_FALSE(recognize_pass(*engine_, GrayImage{}, 128, "7"));  // nothing to encode
}

TEST_F(Engine, NoReadingWithoutGlyphsOrWhenTheGlyphsTouch) {
    EXPECT_FALSE(read_cs(*engine_, GrayImage{}));
    // Touching glyphs form one run, so a three-digit reading never has the one digit required.
    ocr_eval::CounterLook touching;
    touching.spacing = -1.5;
    const GrayImage g = counter_region(1920, 1080, 888, touching);
    const auto group = isolate_digits(g);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->glyphs, 1u);
    EXPECT_FALSE(read_cs(*engine_, g));
}

}  // namespace
}  // namespace lanewatch
