// Cost of one frame of screen reading at 1920x1080 and 3840x2160 (crop, isolate, the three
// recognitions of stage 1), of one recognition, and of starting the engine; then the same
// prepared images through the tesseract command-line tool, with the ratio to one in-process
// recognition. The capture itself is measured elsewhere.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "counter_render.hpp"
#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"

namespace {

using namespace lanewatch;
namespace fs = std::filesystem;

// The number drawn into every test frame. The recognition benchmarks compare their readings with
// it, so a fast but wrong reading is reported as an error.
constexpr std::uint32_t kValue = 287;

// Renders a frame on first use and keeps it, so that the benchmarks share the same picture. Adding
// another height does not invalidate references already handed out, because map nodes stay in
// place.
const RgbaImage& frame(std::uint32_t height) {
    static std::map<std::uint32_t, RgbaImage> frames;
    auto it = frames.find(height);
    if (it == frames.end()) {
        // Multiplying before dividing keeps the integer result exact: 1080 * 16 / 9 is 1920, and
        // 2160 gives 3840.
        const std::uint32_t width = height * 16 / 9;
        it = frames.emplace(height, ocr_eval::render_counter_frame(width, height, kValue, {}, 7)).first;
    }
    return it->second;
}

const fs::path& bench_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "lanewatch_ocr_bench";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Starts one engine on first use and shares it between the benchmarks. A failed start ends the
// whole process, since no recognition could be timed without it.
DigitEngine& engine() {
    static std::optional<DigitEngine> e = init_digit_engine(bench_dir());
    if (!e) {
        std::fprintf(stderr, "ocr_bench: the digit engine did not start\n");
        std::exit(1);
    }
    return *e;
}

// Expects isolate_digits to find the digits, because its result is dereferenced directly. The
// image is returned by value and so outlives the temporary it comes from.
GrayImage digits(std::uint32_t height) {
    const RgbaImage& f = frame(height);
    return isolate_digits(crop_region_gray(f, compute_cs_region(f.width, f.height)))->image;
}

// Mean seconds per recognition, measured inside the loops, for the closing ratio.
std::map<std::string, double> g_seconds;

// The library may run a benchmark function several times with growing iteration counts. Each run
// overwrites the entry, so the last one stands.
void record(const std::string& name, std::chrono::steady_clock::duration d, benchmark::IterationCount n) {
    g_seconds[name] = std::chrono::duration<double>(d).count() / static_cast<double>(n);
}

void BM_Crop(benchmark::State& state) {
    const RgbaImage& f = frame(static_cast<std::uint32_t>(state.range(0)));
    // Computed outside the loop, so the timing covers the crop alone.
    const CsRegion region = compute_cs_region(f.width, f.height);
    for (auto _ : state) benchmark::DoNotOptimize(crop_region_gray(f, region));
}
BENCHMARK(BM_Crop)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

void BM_Isolate(benchmark::State& state) {
    const RgbaImage& f = frame(static_cast<std::uint32_t>(state.range(0)));
    const GrayImage g = crop_region_gray(f, compute_cs_region(f.width, f.height));
    for (auto _ : state) benchmark::DoNotOptimize(isolate_digits(g));
}
BENCHMARK(BM_Isolate)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

void BM_PreparePass(benchmark::State& state) {
    const GrayImage d = digits(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(prepare_pass_image(d, 128));
}
BENCHMARK(BM_PreparePass)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

void BM_Upscale(benchmark::State& state) {
    const GrayImage d = digits(1080);
    for (auto _ : state) benchmark::DoNotOptimize(upscale_lanczos3x(d));
}
BENCHMARK(BM_Upscale)->Unit(benchmark::kMicrosecond);

void BM_EncodePng(benchmark::State& state) {
    // The pixels are prepared beforehand, so this times the encoding alone, while BM_PreparePass
    // covers the whole preparation.
    const GrayImage p = prepare_pass_pixels(digits(static_cast<std::uint32_t>(state.range(0))), 128);
    for (auto _ : state) benchmark::DoNotOptimize(encode_png_gray(p));
}
BENCHMARK(BM_EncodePng)->Arg(1080)->Arg(2160)->Unit(benchmark::kMicrosecond);

void BM_Recognition(benchmark::State& state) {
    const GrayImage d = digits(static_cast<std::uint32_t>(state.range(0)));
    DigitEngine& e = engine();
    // Started only after the image and the engine are ready, so rendering and engine start-up stay
    // out of the closing ratio.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (recognize_pass(e, d, 128, "7") != kValue) state.SkipWithError("misread");
    }
    // The key has to match the one main looks up, such as recognition1080.
    record("recognition" + std::to_string(state.range(0)), std::chrono::steady_clock::now() - start,
           state.iterations());
}
BENCHMARK(BM_Recognition)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

// One worker cycle after the capture: crop, isolate, stage 1's three recognitions, vote.
void BM_Frame(benchmark::State& state) {
    const RgbaImage& f = frame(static_cast<std::uint32_t>(state.range(0)));
    const CsRegion region = compute_cs_region(f.width, f.height);
    DigitEngine& e = engine();
    for (auto _ : state) {
        // The crop is inside the loop here, unlike in BM_Recognition, which starts from isolated
        // digits.
        if (read_cs(e, crop_region_gray(f, region)) != kValue) state.SkipWithError("misread");
    }
}
BENCHMARK(BM_Frame)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Language data already on disk, as on every start but the first.
void BM_EngineStart(benchmark::State& state) {
    (void)engine();
    // The engine is a temporary, so each iteration also includes destroying it.
    for (auto _ : state) benchmark::DoNotOptimize(init_digit_engine(bench_dir()));
}
BENCHMARK(BM_EngineStart)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same prepared image through the command-line tool, one process per recognition.
void BM_TesseractCli(benchmark::State& state) {
    const fs::path png = bench_dir() / ("pass" + std::to_string(state.range(0)) + ".png");
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // the tool reads it.
    std::ofstream(png, std::ios::binary) << *prepare_pass_image(digits(static_cast<std::uint32_t>(state.range(0))), 128);
    const fs::path out = bench_dir() / "cli_out.txt";
    // The values 128 for the image and 7 for the mode match BM_Recognition, so both sides do
    // comparable work. The dash sends the text to standard output, which the shell redirects to
    // the file.
    const std::string cmd = "tesseract '" + png.string() + "' - --psm 7 -c tessedit_char_whitelist=0123456789 >'" +
                            out.string() + "' 2>/dev/null";
    // Wall time is needed here, because the work happens in child processes that this process's
    // own CPU time does not include.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tesseract failed");
    }
    record("cli" + std::to_string(state.range(0)), std::chrono::steady_clock::now() - start, state.iterations());
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    // Each run truncates the output file, so this checks the text of the last one. Inside the loop
    // only the exit status is checked.
    if (parse_reading_text(text) != kValue) state.SkipWithError(("tesseract read '" + text + "'").c_str());
}
BENCHMARK(BM_TesseractCli)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // Initialize removes the options it knows from argv, so whatever is left over is reported as
    // unrecognised and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    for (const char* h : {"1080", "2160"}) {
        const auto in = g_seconds.find(std::string("recognition") + h);
        const auto cli = g_seconds.find(std::string("cli") + h);
        // A benchmark filter can leave out either side, and then no ratio is printed for that
        // height. With 0.150 s against 0.005 s the line ends in 30x.
        if (in != g_seconds.end() && cli != g_seconds.end()) {
            std::printf("%sp: tesseract command line %.1f ms, in process %.2f ms per recognition: %.0fx\n", h,
                        cli->second * 1e3, in->second * 1e3, cli->second / in->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
