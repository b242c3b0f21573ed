// ocr_eval [--all] [--per-size N] [--seed S] [--stroke MIN MAX] [--failures DIR]: renders CS
// counters at every capture size, reads them back through the real pipeline and engine and
// prints the share of exact, wrong and missing readings per size. --all reads every value
// 0-999 at every size; --stroke sets the range of stroke weights (fractions of the digit
// height, default 0.13 to 0.17); --failures keeps every missed region and its pass images.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "counter_render.hpp"
#include "ocr/engine.hpp"
#include "sizes.hpp"

using namespace lanewatch;

int main(int argc, char** argv) {
    bool all = false;
    int per_size = 200;
    unsigned seed = 2026;
    double stroke_min = 0.13, stroke_max = 0.17;
    std::optional<std::filesystem::path> failures;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--all") all = true;
        else if (a == "--per-size" && i + 1 < argc) per_size = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--failures" && i + 1 < argc) failures = argv[++i];
        else if (a == "--stroke" && i + 2 < argc) {
            stroke_min = std::atof(argv[++i]);
            stroke_max = std::atof(argv[++i]);
        }
        else {
            std::fprintf(stderr, "usage: ocr_eval [--all] [--per-size N] [--seed S] [--stroke MIN MAX] [--failures DIR]\n");
            return 2;
        }
    }
    std::optional<DigitEngine> engine = init_digit_engine();
    if (!engine) {
        std::fprintf(stderr, "ocr_eval: the digit engine did not start\n");
        return 1;
    }
    if (failures) std::filesystem::create_directories(*failures);

    fmt::print("{:>11} {:>6} {:>8} {:>8} {:>11}\n", "size", "count", "exact", "wrong", "no reading");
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
        RgbaImage frame{size.width, size.height, std::vector<std::uint8_t>(std::size_t{size.width} * size.height * 4, 12)};
        int exact = 0, wrong = 0, none = 0;
        for (const std::uint32_t value : values) {
            const ocr_eval::CounterLook look = ocr_eval::random_look(rng, stroke_min, stroke_max);
            ocr_eval::render_counter(frame, box, value, look, rng);
            const GrayImage gray = crop_region_gray(frame, box);
            const std::optional<std::int64_t> got = read_cs(*engine, gray);
            const char* kind = nullptr;
            if (!got) ++none, kind = "none";
            else if (*got == static_cast<std::int64_t>(value)) ++exact;
            else ++wrong, kind = "wrong";
            if (kind != nullptr && failures) {
                const auto png = encode_png_gray(gray);
                const std::string name = fmt::format("{}x{}_{}_{}_{}.png", size.width, size.height, value, kind,
                                                     got ? std::to_string(*got) : "");
                if (png) std::ofstream(*failures / name, std::ios::binary) << *png;
                // The images the engine was given, one per level.
                if (const auto group = isolate_digits(gray)) {
                    for (const int level : {128, 100, 60}) {
                        const auto pass = prepare_pass_image(group->image, static_cast<std::uint8_t>(level));
                        if (pass) std::ofstream(*failures / (name + fmt::format(".pass{}.png", level)), std::ios::binary) << *pass;
                    }
                }
            }
        }
        const double n = static_cast<double>(values.size());
        fmt::print("{:>11} {:>6} {:>7.1f}% {:>7.1f}% {:>10.1f}%\n", fmt::format("{}x{}", size.width, size.height),
                   values.size(), 100.0 * exact / n, 100.0 * wrong / n, 100.0 * none / n);
        std::fflush(stdout);
    }
    return 0;
}
