// The worker with the real engine over a recorded sequence of frames: taking an unchanged counter
// box's reading from the previous frame must publish the same values and keep the same debug
// screenshots as recognising every frame.

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "counter_render.hpp"
#include "fake_capture.hpp"
#include "ocr/engine.hpp"
#include "ocr_task/worker.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One recorded frame: the counter's value (none: no counter on screen), its noise seed and the
// screen size. Equal entries render byte-identical frames.
struct Shot {
    std::optional<std::uint32_t> value;
    std::uint32_t seed = 1;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
};

RgbaImage render(const Shot& shot) {
    if (!shot.value) return testing::FakeCapture::plain_frame(shot.width, shot.height);
    return ocr_eval::render_counter_frame(shot.width, shot.height, *shot.value, {}, shot.seed);
}

struct Outcome {
    std::vector<std::optional<std::uint64_t>> published;  // the channel before each frame, then at the end
    std::map<std::string, std::string> files;             // debug screenshots by name
    int reads = 0;
};

Outcome run(DigitEngine& engine, const std::vector<Shot>& shots, bool reuse) {
    testkit::ScratchDir temp;
    Outcome out;
    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(std::nullopt);
    auto [ocr_tx, ocr_rx] = make_channel<std::optional<OcrReading>>(std::nullopt);
    std::atomic<bool> ended = false;
    std::atomic<int> reads = 0;

    OcrWorkerDeps deps;
    deps.cycle = 1ms;
    deps.temp_dir = temp.path();
    deps.reuse_unchanged_box = reuse;
    deps.read = [&](const GrayImage& box) {
        ++reads;
        return read_cs(engine, box);
    };
    deps.open_capture = [&]() -> Result<std::unique_ptr<platform::ScreenCapture>> {
        auto capture = std::make_unique<testing::FakeCapture>();
        capture->frame = [&](int n) -> Result<RgbaImage> {
            const auto reading = ocr_rx.get();
            out.published.push_back(reading ? std::optional<std::uint64_t>(reading->cs) : std::nullopt);
            if (static_cast<std::size_t>(n) < shots.size()) return render(shots[static_cast<std::size_t>(n)]);
            live_tx.send(std::nullopt);
            ended = true;
            return fail(std::string("the recording is over"));
        };
        return capture;
    };
    LiveState state;
    state.game_time = 42.0;
    live_tx.send(state);
    {
        std::jthread worker([&](std::stop_token stop) {
            run_ocr_worker_with(stop, live_rx, std::move(ocr_tx), /*debug_ocr=*/true, deps);
        });
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!(ended && !ocr_rx.get()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(ended) << "the recording did not play to its end";
    out.reads = reads;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out.files[entry.path().filename().string()] = std::move(bytes).str();
    }
    return out;
}

TEST(OcrWorkerReuse, ARecordedMatchPublishesAndSavesTheSameWithAndWithoutReuse) {
    testkit::ScratchDir base;
    std::optional<DigitEngine> engine = init_digit_engine(base.path());
    ASSERT_TRUE(engine);
    // Held counters, the same value with fresh noise, a drop, no counter, a jump, a drop again and
    // a change of resolution, each shown for more than one frame.
    const std::vector<Shot> shots{
        {57, 1}, {57, 1}, {57, 2}, {55, 3}, {55, 3}, {std::nullopt}, {std::nullopt}, {70, 4},
        {70, 4}, {60, 5}, {60, 5}, {61, 6, 2560, 1440}, {61, 6, 2560, 1440}, {61, 6},
    };
    const Outcome each = run(*engine, shots, false);
    const Outcome reused = run(*engine, shots, true);

    EXPECT_EQ(each.reads, static_cast<int>(shots.size()));
    EXPECT_EQ(reused.reads, 8);  // one per run of identical frames
    EXPECT_EQ(reused.published, each.published);
    ASSERT_EQ(reused.files.size(), each.files.size());
    for (const auto& [name, bytes] : each.files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(reused.files.contains(name));
        EXPECT_TRUE(reused.files.at(name) == bytes) << "the screenshots differ";
    }

    // The recording covers what matters: readings, drops, jumps and failures, saved and held.
    using Published = std::vector<std::optional<std::uint64_t>>;
    EXPECT_EQ(each.published, (Published{std::nullopt, 57, 57, 57, 55, 55, 55, 55, 70, 70, 60, 60, 61, 61, 61}));
    std::vector<std::string> names;
    for (const auto& [name, bytes] : each.files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "lanewatch_ocr_1920x1080_0000_regress_cs55.png", "lanewatch_ocr_1920x1080_0001_fail.png",
                         "lanewatch_ocr_1920x1080_0002_fail.png", "lanewatch_ocr_1920x1080_0003_jump_cs70.png",
                         "lanewatch_ocr_1920x1080_0004_regress_cs60.png"}));
}

}  // namespace
}  // namespace lanewatch
