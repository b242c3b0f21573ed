#include "ocr_task/worker.hpp"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "fake_capture.hpp"
#include "ocr/pipeline.hpp"
#include "support/diag.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using testing::FakeCapture;
using testkit::ScratchDir;

LiveState match_at(double game_time) {
    LiveState state;
    state.game_time = game_time;
    return state;
}

// Waits for `done`, long enough for a busy machine; false when it never came true.
template <class F>
bool eventually(F done) {
    for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

// One recognition as scripted: what the reader returns, and whether the match ends right after.
struct Step {
    std::optional<std::int64_t> value;
    bool end_match = false;
};

// Runs the worker against a fake capture and a scripted reader. Each read records what the
// reading channel held at that moment, i.e. the previous publication. The script has one step per
// frame, so unchanged boxes are read again unless `reuse` is on. The read after the script's
// last step ends the match, which takes the last reading back: a test looks at what that read
// found rather than racing the end of the match for the published value.
class WorkerHarness {
public:
    explicit WorkerHarness(std::vector<Step> script, bool debug = false, bool reuse = false,
                           std::chrono::milliseconds reopen_interval = 5s)
        : script_(std::move(script)) {
        diag::set_recorder(recorder_);
        OcrWorkerDeps deps;
        deps.reuse_unchanged_box = reuse;
        deps.cycle = 5ms;
        deps.reopen_interval = reopen_interval;
        deps.temp_dir = temp_.path();
        deps.open_capture = [this]() -> Result<std::unique_ptr<platform::ScreenCapture>> {
            ++opened;
            if (opened <= open_failures) return fail(std::string("cannot open the X display"));
            auto capture = std::make_unique<FakeCapture>();
            capture->frame = frame;
            if (configure) configure(*capture, opened);
            capture_ = capture.get();
            return capture;
        };
        deps.read = [this](const GrayImage& region) { return read(region); };
        worker_ = std::jthread([this, debug, deps = std::move(deps)](std::stop_token stop) mutable {
            run_ocr_worker_with(stop, live_rx_, std::move(ocr_tx_), debug, std::move(deps));
            finished = true;
        });
    }
    ~WorkerHarness() {
        worker_.request_stop();
        worker_.join();
        diag::set_recorder(nullptr);
    }

    void start_match() { live_tx_.send(match_at(42.0)); }
    void end_match() { live_tx_.send(std::nullopt); }
    std::size_t reads() {
        std::lock_guard guard(lock_);
        return seen_.size();
    }
    // The reading channel as each read found it.
    std::vector<std::optional<std::uint64_t>> seen() {
        std::lock_guard guard(lock_);
        return seen_;
    }
    // Each read: the whole reading the channel held, when the read began and when it returned.
    struct ReadCall {
        std::optional<OcrReading> found;
        std::chrono::steady_clock::time_point began;
        std::chrono::steady_clock::time_point returned;
    };
    std::vector<ReadCall> read_calls() {
        std::lock_guard guard(lock_);
        return read_calls_;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> region_sizes() {
        std::lock_guard guard(lock_);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (const GrayImage& region : regions_) out.emplace_back(region.width, region.height);
        return out;
    }
    // The region images the reader was given, in order.
    std::vector<GrayImage> regions() {
        std::lock_guard guard(lock_);
        return regions_;
    }
    // Whole-frame and area captures of the facility opened last; call while the worker runs.
    std::pair<int, int> capture_counts() {
        std::lock_guard guard(lock_);
        return {capture_->whole_captures.load(), capture_->area_captures.load()};
    }
    std::optional<OcrReading> current() const { return ocr_rx_.get(); }
    std::vector<diag::CapturingRecorder::Event> events(std::string_view message) const {
        std::vector<diag::CapturingRecorder::Event> out;
        for (auto& event : recorder_->events())
            if (event.message == message) out.push_back(event);
        return out;
    }
    std::vector<diag::CapturingRecorder::Event> warnings() const {
        std::vector<diag::CapturingRecorder::Event> out;
        for (auto& event : recorder_->events())
            if (event.level == diag::Level::Warn) out.push_back(event);
        return out;
    }
    const ScratchDir& temp() const { return temp_; }
    void stop() { worker_.request_stop(); }

    // Set before start_match().
    std::function<Result<RgbaImage>(int)> frame;
    int open_failures = 0;
    std::function<void(FakeCapture&, int)> configure;  // by the number of the opening, from 1
    std::atomic<int> opened{0};
    std::atomic<bool> finished{false};

private:
    std::optional<std::int64_t> read(const GrayImage& region) {
        std::lock_guard guard(lock_);
        auto reading = ocr_rx_.get();
        seen_.push_back(reading ? std::optional<std::uint64_t>(reading->cs) : std::nullopt);
        read_calls_.push_back({reading, std::chrono::steady_clock::now(), {}});
        regions_.push_back(region);
        std::optional<std::int64_t> value;
        if (seen_.size() > script_.size()) {
            end_match();
        } else {
            const Step& step = script_[seen_.size() - 1];
            if (step.end_match) end_match();
            value = step.value;
        }
        read_calls_.back().returned = std::chrono::steady_clock::now();
        return value;
    }

    ScratchDir temp_;
    std::shared_ptr<diag::CapturingRecorder> recorder_ = std::make_shared<diag::CapturingRecorder>();
    std::vector<Step> script_;
    std::mutex lock_;
    std::vector<std::optional<std::uint64_t>> seen_;
    std::vector<GrayImage> regions_;
    std::vector<ReadCall> read_calls_;
    FakeCapture* capture_ = nullptr;
    // Declared before the worker so they outlive it.
    std::pair<Sender<std::optional<LiveState>>, Receiver<std::optional<LiveState>>> live_ =
        make_channel<std::optional<LiveState>>(std::nullopt);
    Sender<std::optional<LiveState>>& live_tx_ = live_.first;
    Receiver<std::optional<LiveState>>& live_rx_ = live_.second;
    std::pair<Sender<std::optional<OcrReading>>, Receiver<std::optional<OcrReading>>> ocr_ =
        make_channel<std::optional<OcrReading>>(std::nullopt);
    Sender<std::optional<OcrReading>>& ocr_tx_ = ocr_.first;
    Receiver<std::optional<OcrReading>>& ocr_rx_ = ocr_.second;
    std::jthread worker_;
};

using Seen = std::vector<std::optional<std::uint64_t>>;

TEST(OcrWorker, PublishesEveryPlausibleReadingAndKeepsSuspiciousFrames) {
    WorkerHarness worker({{57}, {55}, {70}, {60}, {60, true}}, /*debug=*/true);
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 5 && !worker.current(); }));
    EXPECT_EQ(worker.seen(), (Seen{std::nullopt, 57, 55, 70, 60}));
    // 60 after 70 is a drop again.
    EXPECT_EQ(worker.temp().file_names(),
              (std::vector<std::string>{"lanewatch_ocr_320x180_0000_regress_cs55.png",
                                        "lanewatch_ocr_320x180_0001_jump_cs70.png",
                                        "lanewatch_ocr_320x180_0002_regress_cs60.png"}));

    const auto capturing = worker.events("ocr: capturing from monitor");
    ASSERT_EQ(capturing.size(), 1u);
    EXPECT_EQ(capturing[0].target, "lanewatch::ocr_task");
    EXPECT_EQ(capturing[0].field("monitor"), "DP-1 (primary; League window not found)");
    const auto region = worker.events("ocr: computing CS region");
    ASSERT_EQ(region.size(), 1u);
    EXPECT_EQ(region[0].field("width"), "320");
    EXPECT_EQ(region[0].field("height"), "180");
    // The reader is given the counter box of the capture.
    const CsRegion expected = compute_cs_region(320, 180);
    EXPECT_EQ(worker.region_sizes().front(), std::make_pair(expected.width, expected.height));
}

// After the recognition returned, before the next frame's began.
TEST(OcrWorker, ReadingInstantIsTakenWhenTheReadingIsAccepted) {
    WorkerHarness worker(std::vector<Step>{{57}});
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 2 && !worker.current(); }));
    const auto calls = worker.read_calls();
    ASSERT_TRUE(calls[1].found.has_value());
    const OcrReading reading = *calls[1].found;
    EXPECT_EQ(reading.cs, 57u);
    EXPECT_GE(reading.instant, calls[0].returned);
    EXPECT_LE(reading.instant, calls[1].began);
}

TEST(OcrWorker, UnusableReadingsAreNeverPublished) {
    WorkerHarness worker({{std::nullopt}, {1000}, {-3}, {57}, {57, true}}, /*debug=*/true);
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 5 && !worker.current(); }));
    EXPECT_EQ(worker.seen(), (Seen{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 57}));
    EXPECT_EQ(worker.temp().file_names(),
              (std::vector<std::string>{"lanewatch_ocr_320x180_0000_fail.png", "lanewatch_ocr_320x180_0001_fail.png",
                                        "lanewatch_ocr_320x180_0002_fail.png"}));
}

// A frame the reader gives nothing for (its passes disagreed) leaves the last reading in the
// channel, for the event loop to show while it is fresh and the API's value after.
TEST(OcrWorker, NoReadingKeepsTheLastOne) {
    WorkerHarness worker({{57}, {std::nullopt}, {std::nullopt}, {58, true}});
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 4 && !worker.current(); }));
    EXPECT_EQ(worker.seen(), (Seen{std::nullopt, 57, 57, 57}));
}

TEST(OcrWorker, EachMatchStartsAfresh) {
    WorkerHarness worker({{57}, {57, true}, {20}, {20, true}}, /*debug=*/true);
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 2 && !worker.current(); }));
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 4 && !worker.current(); }));
    // The second match's first read found the channel absent; 20 after 57 is no drop.
    EXPECT_EQ(worker.seen(), (Seen{std::nullopt, 57, std::nullopt, 20}));
    EXPECT_TRUE(worker.temp().file_names().empty());
    EXPECT_EQ(worker.events("ocr: capturing from monitor").size(), 2u);
    EXPECT_EQ(worker.events("ocr: computing CS region").size(), 2u);
}

TEST(OcrWorker, RegionFollowsTheCaptureSizeAndFailedCapturesAreSkipped) {
    WorkerHarness worker({{50}, {51}, {52}, {53, true}});
    worker.frame = [](int n) -> Result<RgbaImage> {
        if (n == 1) return fail(std::string("BadMatch"));
        return FakeCapture::plain_frame(n < 3 ? 320 : 640, n < 3 ? 180 : 360);
    };
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 4 && !worker.current(); }));
    const auto region = worker.events("ocr: computing CS region");
    ASSERT_EQ(region.size(), 2u);
    EXPECT_EQ(region[1].field("width"), "640");
    EXPECT_EQ(region[1].field("height"), "360");
    const CsRegion small = compute_cs_region(320, 180);
    const CsRegion large = compute_cs_region(640, 360);
    EXPECT_EQ(worker.region_sizes(),
              (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{small.width, small.height},
                                                                     {small.width, small.height},
                                                                     {large.width, large.height},
                                                                     {large.width, large.height}}));
    EXPECT_TRUE(worker.warnings().empty());
}

// Without a dump only the counter box is captured; with one, whole frames. Both must read the
// same pixels and tell the same story, through a failed capture and a change of resolution.
TEST(OcrWorker, CountingOnlyTheBoxReadsWhatTheWholeFrameWouldGive) {
    struct Run {
        std::vector<GrayImage> regions;
        Seen seen;
        std::vector<std::pair<std::string, std::string>> region_events;
        std::pair<int, int> counts;
        std::vector<std::string> files;
    };
    auto run = [](bool debug) {
        WorkerHarness worker({{50}, {40}, {52}, {53}, {53, true}}, debug);
        worker.frame = [](int n) -> Result<RgbaImage> {
            if (n == 1) return fail(std::string("BadMatch"));
            const bool large = n >= 3;
            return FakeCapture::patterned_frame(large ? 1280 : 640, large ? 720 : 360, static_cast<std::uint32_t>(n));
        };
        worker.start_match();
        EXPECT_TRUE(eventually([&] { return worker.reads() == 5 && !worker.current(); }));
        Run out{worker.regions(), worker.seen(), {}, worker.capture_counts(), {}};
        for (const auto& event : worker.events("ocr: computing CS region"))
            out.region_events.emplace_back(event.field("width"), event.field("height"));
        out.files = worker.temp().file_names();
        return out;
    };
    const Run fast = run(false);
    const Run full = run(true);

    ASSERT_EQ(fast.regions.size(), 5u);
    ASSERT_EQ(full.regions.size(), 5u);
    for (std::size_t i = 0; i < fast.regions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fast.regions[i].width, full.regions[i].width);
        EXPECT_EQ(fast.regions[i].height, full.regions[i].height);
        EXPECT_EQ(fast.regions[i].pixels, full.regions[i].pixels);
    }
    // The patterns differ per frame, so a stale or shifted cut would not match this either.
    const auto expected = crop_region_gray(FakeCapture::patterned_frame(1280, 720, 3), compute_cs_region(1280, 720));
    EXPECT_EQ(fast.regions[2].pixels, expected.pixels);

    EXPECT_EQ(fast.seen, full.seen);
    const std::vector<std::pair<std::string, std::string>> sizes{{"640", "360"}, {"1280", "720"}};
    EXPECT_EQ(fast.region_events, sizes);
    EXPECT_EQ(full.region_events, sizes);

    EXPECT_EQ(fast.counts.first, 0);
    EXPECT_GE(fast.counts.second, 5);
    EXPECT_GE(full.counts.first, 5);
    EXPECT_EQ(full.counts.second, 0);
    // The dump still holds whole frames (names in sorted order).
    EXPECT_EQ(full.files, (std::vector<std::string>{"lanewatch_ocr_1280x720_0001_jump_cs52.png",
                                                    "lanewatch_ocr_640x360_0000_regress_cs40.png"}));
}

// Only a box that differs from the previous one is read; an unchanged one takes its reading, in
// the box-only path and the whole-frame path alike, but never across matches.
TEST(OcrWorker, AnUnchangedCounterBoxIsNotReadAgain) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // Frames 0-1 and 4-5 show box A, 2-3 box B; frame 3 differs from 2 only outside the box.
        // The match ends during frame 5; the second match is frames 6-7, box A again.
        std::atomic<int> frames = 0;
        std::vector<std::optional<OcrReading>> before;  // the channel as each frame was taken
        WorkerHarness worker({{50}, {51}, {52}, {53}}, debug, /*reuse=*/true);
        worker.frame = [&](int n) -> Result<RgbaImage> {
            if (n < 6) before.push_back(worker.current());
            frames = n + 1;
            RgbaImage frame = FakeCapture::patterned_frame(320, 180, n == 2 || n == 3 ? 2 : 1);
            // The first byte is the top-left pixel, far from the counter box.
            if (n == 3) frame.pixels[0] ^= 0xFF;
            if (n == 5 || n == 7) worker.end_match();
            return frame;
        };
        worker.start_match();
        ASSERT_TRUE(eventually([&] { return frames == 6 && !worker.current(); }));
        EXPECT_EQ(worker.reads(), 3u);
        const CsRegion box = compute_cs_region(320, 180);
        const auto regions = worker.regions();
        ASSERT_EQ(regions.size(), 3u);
        EXPECT_EQ(regions[0], crop_region_gray(FakeCapture::patterned_frame(320, 180, 1), box));
        EXPECT_EQ(regions[1], crop_region_gray(FakeCapture::patterned_frame(320, 180, 2), box));
        EXPECT_EQ(regions[2], regions[0]);
        // 50, 50, 51, 51, 52, 52: the reused readings were published and filtered like fresh ones,
        // each as a new reading of its own frame.
        EXPECT_EQ(worker.seen(), (Seen{std::nullopt, 50, 51}));
        ASSERT_EQ(before.size(), 6u);
        Seen values;
        for (const auto& reading : before) values.push_back(reading ? std::optional(reading->cs) : std::nullopt);
        ASSERT_EQ(values, (Seen{std::nullopt, 50, 50, 51, 51, 52}));
        for (std::size_t i = 2; i < before.size(); ++i) EXPECT_GT(before[i]->instant, before[i - 1]->instant);
        EXPECT_TRUE(worker.temp().file_names().empty());

        // A new match reads its first box afresh, even if it equals the last one read.
        worker.start_match();
        ASSERT_TRUE(eventually([&] { return frames == 8 && !worker.current(); }));
        EXPECT_EQ(worker.reads(), 4u);
    }
}

TEST(OcrWorker, RetriesEverySecondWhenNoMonitorCanBeFound) {
    WorkerHarness worker(std::vector<Step>{{57}});
    worker.open_failures = 2;
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 2 && !worker.current(); }));
    EXPECT_EQ(worker.seen(), (Seen{std::nullopt, 57}));
    EXPECT_EQ(worker.opened.load(), 3);
    const auto warnings = worker.events("ocr: could not resolve a monitor");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].level, diag::Level::Warn);
    EXPECT_EQ(warnings[0].target, "lanewatch::ocr_task");
    EXPECT_EQ(warnings[0].field("error"), "cannot open the X display");
}

TEST(OcrWorker, AFailedResolutionReopensTheCaptureFacility) {
    WorkerHarness worker(std::vector<Step>{{57}});
    worker.configure = [](FakeCapture& capture, int opening) {
        if (opening == 1) capture.monitor_list = std::vector<platform::MonitorInfo>{};
    };
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 2 && !worker.current(); }));
    EXPECT_EQ(worker.seen(), (Seen{std::nullopt, 57}));
    EXPECT_EQ(worker.opened.load(), 2);
    const auto warnings = worker.events("ocr: could not resolve a monitor");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].field("error"), "No monitors found");
}

// A display change (an X server restarted, a monitor reconnected) leaves every capture failing
// until the facility is opened again and the game's monitor found anew.
TEST(OcrWorker, CapturesFailingInARowReopenTheFacilityAndResolveTheMonitorAgain) {
    WorkerHarness worker({{50}, {51, true}});
    worker.configure = [](FakeCapture& capture, int opening) {
        if (opening > 1) return;
        capture.frame = [](int n) -> Result<RgbaImage> {
            if (n == 0) return FakeCapture::plain_frame(320, 180);
            return fail(std::string("the connection to the X server was lost"));
        };
    };
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 2 && !worker.current(); }));
    EXPECT_EQ(worker.seen(), (Seen{std::nullopt, 50}));
    EXPECT_EQ(worker.opened.load(), 2);
    const auto reopened = worker.events("ocr: screen capture keeps failing; opening it again");
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened[0].level, diag::Level::Warn);
    EXPECT_EQ(reopened[0].field("failures"), "3");
    EXPECT_EQ(reopened[0].field("error"), "Screen capture failed: the connection to the X server was lost");
    EXPECT_EQ(worker.events("ocr: capturing from monitor").size(), 2u);
}

TEST(OcrWorker, ReopeningAfterFailedCapturesIsBoundedInTime) {
    auto failing = [](FakeCapture& capture, int) {
        capture.frame = [](int) -> Result<RgbaImage> {
            return fail(std::string("the monitor is no longer connected"));
        };
    };
    {
        WorkerHarness worker(std::vector<Step>{{57}});  // at most once in 5 s
        worker.configure = failing;
        worker.start_match();
        ASSERT_TRUE(eventually([&] { return worker.opened.load() == 2; }));
        std::this_thread::sleep_for(200ms);  // 40 more failed cycles
        EXPECT_EQ(worker.opened.load(), 2);
        EXPECT_EQ(worker.events("ocr: screen capture keeps failing; opening it again").size(), 1u);
        EXPECT_EQ(worker.reads(), 0u);
    }
    {
        WorkerHarness worker(std::vector<Step>{{57}}, false, false, 20ms);
        worker.configure = failing;
        worker.start_match();
        ASSERT_TRUE(eventually([&] { return worker.opened.load() >= 4; }));
    }
}

TEST(OcrWorker, WithoutAMatchNothingIsCaptured) {
    WorkerHarness worker(std::vector<Step>{{57}});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(worker.opened.load(), 0);
    EXPECT_EQ(worker.reads(), 0u);
    EXPECT_FALSE(worker.current().has_value());
}

TEST(OcrWorker, WithoutDebuggingNoDirectoryIsMade) {
    WorkerHarness worker({{57}, {20}, {90}, {std::nullopt, true}});
    worker.start_match();
    ASSERT_TRUE(eventually([&] { return worker.reads() == 4 && !worker.current(); }));
    EXPECT_FALSE(std::filesystem::exists(worker.temp().path() / "lanewatch_debug_ocr"));
}

// The real entry point with its real one-second pause.
TEST(OcrWorker, StopEndsTheWorkerWithinAboutASecond) {
    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(std::nullopt);
    auto [ocr_tx, ocr_rx] = make_channel<std::optional<OcrReading>>(std::nullopt);
    std::atomic<bool> finished = false;
    OcrWorkerDeps deps;
    deps.read = [](const GrayImage&) { return std::optional<std::int64_t>(); };
    std::jthread worker([&, deps](std::stop_token stop) {
        run_ocr_worker_with(stop, live_rx, std::move(ocr_tx), false, deps);
        finished = true;
    });
    std::this_thread::sleep_for(100ms);  // well inside the first pause
    worker.request_stop();
    ASSERT_TRUE(eventually([&] { return finished.load(); }));
    EXPECT_FALSE(ocr_rx.get().has_value());
}

TEST(OcrWorker, EndsAtOnceWhenTheEngineCannotStart) {
    ScratchDir temp;
    // A file where the language data directory would go.
    std::ofstream(temp.path() / "lanewatch_tessdata") << "not a directory";
    const testkit::ScopedEnv temp_dir(testkit::kTempDirVariable, temp.path().string());
    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(match_at(42.0));
    auto [ocr_tx, ocr_rx] = make_channel<std::optional<OcrReading>>(std::nullopt);
    std::atomic<bool> finished = false;
    std::jthread worker([&](std::stop_token stop) {
        run_ocr_worker(stop, live_rx, std::move(ocr_tx), true);
        finished = true;
    });
    ASSERT_TRUE(eventually([&] { return finished.load(); }));
    EXPECT_FALSE(ocr_rx.get().has_value());
}

}  // namespace
}  // namespace lanewatch
