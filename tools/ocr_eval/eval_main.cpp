// ocr_eval [--all] [--per-size N] [--seed S] [--stroke MIN MAX] [--failures DIR] [--passes FILE]:
// reads CS counters through the real pipeline and engine and prints, per capture size, the share
// of exact, wrong and missing readings and the recognitions a frame costs: of rendered counters at every size, then of the real HUD
// strips by screenshot size (when their folder is there). Every pass of both stages is recorded
// once per image, and each vote is scored on the same readings: the reader's own beside the one
// it replaced (the most frequent value, the first on a tie). --all reads every value 0-999 at
// every size; --stroke sets the range of stroke weights (fractions of the digit height, default
// 0.13 to 0.17); --failures keeps every region the reader missed and its pass images; --passes
// writes every image's passes as a table.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "counter_render.hpp"
#include "ocr/engine.hpp"
#include "pass_record.hpp"
#include "real_hud.hpp"
#include "sizes.hpp"

using namespace lanewatch;

namespace {

// The vote before: in each stage the most frequent kept reading, the first of equally frequent
// ones; stage 2 only when stage 1 kept nothing.
std::optional<std::int64_t> most_frequent_vote(const ocr_eval::PassRecord& record, bool& second_stage) {
    for (const auto* stage : {&record.line, &record.raw}) {
        second_stage = stage == &record.raw;
        std::optional<std::int64_t> kept;
        int kept_count = 0;
        for (const auto& v : *stage) {
            if (!v || decimal_digit_count(*v) != record.glyphs) continue;
            int count = 0;
            for (const auto& w : *stage) count += w == v ? 1 : 0;
            if (count > kept_count) kept = v, kept_count = count;
        }
        if (kept) return kept;
    }
    return std::nullopt;
}

std::optional<std::int64_t> reader_vote(const ocr_eval::PassRecord& record, bool& second_stage) {
    return read_with_schedule(record.glyphs, ocr_eval::replay(record, &second_stage));
}

// Readings by kind, and the recognitions they cost (identical pass images are recognised once
// per stage, as the reader does).
struct Tally {
    int exact = 0, wrong = 0, none = 0;
    long recognitions = 0;
    void add(std::optional<std::int64_t> got, std::int64_t value, const ocr_eval::PassRecord& record,
             bool second_stage) {
        if (!got) ++none;
        else if (*got == value) ++exact;
        else ++wrong;
        recognitions += record.distinct * (second_stage ? 2 : 1);
    }
    int count() const { return exact + wrong + none; }
};

struct Row {
    Tally before, now;
};

void print_header(std::string_view what) {
    fmt::print("{}\n{:>11} {:>6} | {:^33} | {:^33}\n{:>11} {:>6} | {:>8} {:>8} {:>8} {:>6} | {:>8} {:>8} {:>8} {:>6}\n",
               what, "", "", "before (most frequent)", "now (read_cs)", "size", "count", "exact", "wrong", "none",
               "recog", "exact", "wrong", "none", "recog");
}

void print_row(std::string_view size, const Row& row, bool percent) {
    const auto cell = [&](int k, int n) {
        return percent ? fmt::format("{:.1f}%", 100.0 * k / n) : std::to_string(k);
    };
    const int n = row.now.count();
    const auto per_frame = [&](const Tally& t) { return fmt::format("{:.2f}", double(t.recognitions) / n); };
    fmt::print("{:>11} {:>6} | {:>8} {:>8} {:>8} {:>6} | {:>8} {:>8} {:>8} {:>6}\n", size, n, cell(row.before.exact, n),
               cell(row.before.wrong, n), cell(row.before.none, n), per_frame(row.before), cell(row.now.exact, n),
               cell(row.now.wrong, n), cell(row.now.none, n), per_frame(row.now));
    std::fflush(stdout);
}

void keep_failure(const std::filesystem::path& dir, const std::string& stem, const GrayImage& region) {
    if (const auto png = encode_png_gray(region)) std::ofstream(dir / (stem + ".png"), std::ios::binary) << *png;
    if (const auto group = isolate_digits(region)) {
        for (const std::uint8_t level : ocr_eval::kLevels) {
            const auto pass = prepare_pass_image(group->image, level);
            if (pass) std::ofstream(dir / fmt::format("{}.pass{}.png", stem, level), std::ios::binary) << *pass;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool all = false;
    int per_size = 200;
    unsigned seed = 2026;
    double stroke_min = 0.13, stroke_max = 0.17;
    std::optional<std::filesystem::path> failures;
    std::optional<std::ofstream> passes;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--all") all = true;
        else if (a == "--per-size" && i + 1 < argc) per_size = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--failures" && i + 1 < argc) failures = argv[++i];
        else if (a == "--passes" && i + 1 < argc) passes.emplace(argv[++i]);
        else if (a == "--stroke" && i + 2 < argc) {
            stroke_min = std::atof(argv[++i]);
            stroke_max = std::atof(argv[++i]);
        }
        else {
            std::fprintf(stderr, "usage: ocr_eval [--all] [--per-size N] [--seed S] [--stroke MIN MAX] [--failures DIR] "
                                 "[--passes FILE]\n");
            return 2;
        }
    }
    std::optional<DigitEngine> engine = init_digit_engine();
    if (!engine) {
        std::fprintf(stderr, "ocr_eval: the digit engine did not start\n");
        return 1;
    }
    if (failures) std::filesystem::create_directories(*failures);
    if (passes) *passes << "set\tsize\tvalue\tglyphs\tpasses\tbefore\tnow\n";

    // Scores one region under both votes; keeps what the reader missed.
    const auto score = [&](Row& row, std::string_view set, std::string_view size, std::string_view name,
                           const GrayImage& region, std::int64_t value) {
        const ocr_eval::PassRecord record = ocr_eval::record_passes(*engine, region);
        bool before_second = false, now_second = false;
        const auto before = most_frequent_vote(record, before_second), now = reader_vote(record, now_second);
        row.before.add(before, value, record, before_second);
        row.now.add(now, value, record, now_second);
        const auto text = [](std::optional<std::int64_t> v) { return v ? std::to_string(*v) : std::string("none"); };
        if (passes)
            *passes << fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\n", set, size, value, record.glyphs,
                                   ocr_eval::describe(record), text(before), text(now));
        if (failures && now != value)
            keep_failure(*failures, fmt::format("{}_{}_{}_{}", size, name, now ? "wrong" : "none", text(now)), region);
    };

    print_header("rendered counters");
    std::mt19937 rng(seed);
    for (const auto& size : ocr_eval::kCaptureSizes) {
        std::vector<std::uint32_t> values;
        if (all) {
            for (std::uint32_t v = 0; v < 1000; ++v) values.push_back(v);
        } else {
            std::uniform_int_distribution<std::uint32_t> pick(0, 999);
            for (int i = 0; i < per_size; ++i) values.push_back(pick(rng));
        }
        const CsRegion box = compute_cs_region(size.width, size.height);
        const std::string size_text = fmt::format("{}x{}", size.width, size.height);
        RgbaImage frame{size.width, size.height, std::vector<std::uint8_t>(std::size_t{size.width} * size.height * 4, 12)};
        Row row;
        for (const std::uint32_t value : values) {
            const ocr_eval::CounterLook look = ocr_eval::random_look(rng, stroke_min, stroke_max);
            ocr_eval::render_counter(frame, box, value, look, rng);
            score(row, "rendered", size_text, std::to_string(value), crop_region_gray(frame, box), value);
        }
        print_row(size_text, row, true);
    }

    const auto folder = ocr_eval::real_hud_folder();
    if (!folder) {
        fmt::print("\nreal HUD strips: no folder (set LANEWATCH_REAL_HUD), skipped\n");
        return 0;
    }
    const auto strips = ocr_eval::load_real_strips(*folder);
    if (!strips) {
        std::fprintf(stderr, "ocr_eval: %s\n", strips.error().c_str());
        return 1;
    }
    fmt::print("\n");
    print_header(fmt::format("real HUD strips ({}), counts", folder->string()));
    std::map<std::pair<std::uint32_t, std::uint32_t>, Row> by_size;
    for (const auto& strip : *strips) {
        const RgbaImage frame = ocr_eval::frame_of(strip);
        const GrayImage region = crop_region_gray(frame, compute_cs_region(strip.width, strip.height));
        score(by_size[{strip.width, strip.height}], "real", fmt::format("{}x{}", strip.width, strip.height),
              strip.file, region, strip.cs);
    }
    for (auto it = by_size.rbegin(); it != by_size.rend(); ++it)
        print_row(fmt::format("{}x{}", it->first.first, it->first.second), it->second, false);
    return 0;
}
