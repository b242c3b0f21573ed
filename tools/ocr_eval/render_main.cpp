// ocr_eval_render DIR [COUNT] [SEED] [ZOOM]: writes COUNT rendered counters per capture size as
// PNG files: the grayscale counter box as the reader gets it, enlarged ZOOM times (default 1)
// with nearest-neighbour sampling for viewing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "counter_render.hpp"
#include "sizes.hpp"

using namespace lanewatch;

// One generator, seeded from SEED, supplies the value, the look and the frame seed in a fixed
// order, so the same arguments on the same build repeat the same images. An extra draw inside the
// loop shifts the numbers for the samples that follow.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ocr_eval_render DIR [COUNT] [SEED]\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 5;
    const unsigned seed = argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1;
    const std::uint32_t zoom = argc > 4 ? static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 1;
    std::filesystem::create_directories(dir);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> values(0, 999);
    for (const auto& size : ocr_eval::kCaptureSizes) {
        for (int i = 0; i < count; ++i) {
            const std::uint32_t value = values(rng);
            const ocr_eval::CounterLook look = ocr_eval::random_look(rng);
            const RgbaImage frame = ocr_eval::render_counter_frame(size.width, size.height, value, look, rng());
            // Has to use the same width and height as the frame, since the counter was painted
            // where this function puts the box.
            const CsRegion box = compute_cs_region(size.width, size.height);
            const GrayImage gray = crop_region_gray(frame, box);
            GrayImage big{gray.width * zoom, gray.height * zoom, {}};
            big.pixels.resize(std::size_t{big.width} * big.height);
            // Integer division repeats each source pixel over a zoom x zoom block: with zoom 3, x
            // 0 to 2 read column 0 and x 3 to 5 read column 1. A zoom of 0 makes both bounds 0, so
            // the division is not reached.
            for (std::uint32_t y = 0; y < big.height; ++y)
                for (std::uint32_t x = 0; x < big.width; ++x)
                    big.pixels[std::size_t{y} * big.width + x] = gray.at(x / zoom, y / zoom);
            const auto png = encode_png_gray(big);
            if (!png) return 1;
            // The index keeps repeated values apart within a size, as in 1280x720_0_42.png and
            // 1280x720_3_42.png.
            const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) + "_" +
                                     std::to_string(i) + "_" + std::to_string(value) + ".png";
            std::ofstream(dir / name, std::ios::binary) << *png;
        }
    }
    return 0;
}
