// The X11 capture layer against a real, private Xvfb server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "ocr/pipeline.hpp"
#include "ocr_task/monitor.hpp"
#include "ocr_task/worker.hpp"
#include "support/diag.hpp"
#include "platform/posix/screen_capture_x11_geometry.hpp"
#include "platform/screen_capture.hpp"
#include "xvfb_server.hpp"

// Xlib's macros (None, Bool, True, ...) must come after every other header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace lanewatch {
namespace {

using platform::x11::Rect;

// Checks window listing, monitor choice and pixel reading against windows the tests put on a
// private X server, after two tests of the plain geometry and colour arithmetic. The fixture keeps
// two connections to that server: the test draws through its own, and the capture object reads
// through another, so changes must be synced before they are read. DISPLAY is the state shared by
// the process, and a test sets it before opening a connection. The restart test runs the OCR
// worker on a thread and follows it through a read counter and recorded log events.
TEST(X11Geometry, BestMonitor) {
    const Rect monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}, {0, 1080, 1920, 1080}};
    struct Case {
        Rect window;
        std::size_t expected;
    };
    // The window at x 1800 spans 1800 to 2599, so 120 columns lie on the first monitor and 680 on
    // the second. At x 1520 both get 400, and the tie goes to the lower index. At y 1000 only 80
    // rows are on the upper monitor and 520 on the lower.
    const Case cases[] = {
        {{100, 100, 800, 600}, 0},
        {{2000, 100, 800, 600}, 1},
        {{1800, 100, 800, 600}, 1},   // more of it on the right one
        {{1520, 100, 800, 600}, 0},   // equal halves: the first
        {{100, 1000, 800, 600}, 2},
        {{5000, 100, 100, 100}, 1},   // off every monitor: nearest centre
        {{-900, 2500, 100, 100}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window.x << "," << c.window.y);
        EXPECT_EQ(platform::x11::best_monitor(c.window, monitors), c.expected);
    }
    // With no monitors there is no index to give, so the result is empty rather than 0.
    EXPECT_FALSE(platform::x11::best_monitor({0, 0, 10, 10}, {}).has_value());
}

TEST(X11Geometry, ChannelMasksScaleToEightBits) {
    EXPECT_EQ(platform::x11::ChannelMask(0xff0000).extract(0x12ab34), 0x12);
    EXPECT_EQ(platform::x11::ChannelMask(0xf800).extract(0xf800), 255);  // 5-bit red of RGB565
    // 0x0400 shifted down by 5 is 32, and 32 * 255 / 63 is about 129.5. Merely shifting left to
    // eight bits would give 128.
    EXPECT_EQ(platform::x11::ChannelMask(0x07e0).extract(0x0400), 130);  // 6-bit green, 32 of 63
    // An empty mask has no bits to scale by, and must give 0.
    EXPECT_EQ(platform::x11::ChannelMask(0).extract(0xffffff), 0);
}

// Gives a test its own server, a drawing connection and a capture object. server_ is declared
// first and so destroyed last, after the members that talk to it.
class X11Capture : public ::testing::Test {
protected:
    void SetUp() override {
        auto server = testing::XvfbServer::start();
        // The skip returns from SetUp with display_ still null and capture_ empty, and TearDown
        // runs even then.
        if (!server) GTEST_SKIP() << "Xvfb is not available";
        server_.emplace(std::move(*server));
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        // A null name makes Xlib read DISPLAY, so the variable has to be set by now. The capture
        // layer opened below is given no name either.
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        auto opened = platform::open_screen_capture();
        ASSERT_TRUE(opened.has_value()) << opened.error().message();
        capture_ = std::move(*opened);
    }
    void TearDown() override {
        capture_.reset();
        // The connection is closed while the server still runs. Xlib's default handler for a lost
        // connection ends the whole process.
        if (display_) XCloseDisplay(display_);
    }

    // The colour becomes the window's background, which the server paints itself on mapping, so no
    // drawing or expose handling is needed. The sync makes the server process the requests before
    // the capture connection asks about them.
    Window make_window(int x, int y, int width, int height, unsigned long colour, bool map = true) {
        Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, 0, colour);
        if (map) XMapWindow(display_, window);
        XSync(display_, False);
        return window;
    }
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }
    void set_utf8_title(Window window, const std::string& title) {
        XChangeProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    }
    void set_class(Window window, const char* name, const char* klass) {
        // XClassHint has non-const pointers, but XSetClassHint only reads the strings, so the
        // casts are harmless.
        XClassHint hint{const_cast<char*>(name), const_cast<char*>(klass)};
        XSetClassHint(display_, window, &hint);
    }
    // Format 32 makes Xlib expect an array of long, even where long has 64 bits. An array of
    // 32-bit integers would be misread there. The count passed is in elements, not bytes.
    void set_longs(Window window, const char* property, Atom type, std::vector<long> values) {
        XChangeProperty(display_, window, atom(property), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    }
    // The pointer leads into the given list and is valid only as long as that list is. A window
    // that is not listed gives null.
    const platform::WindowInfo* find(const std::vector<platform::WindowInfo>& list, Window window) {
        for (const auto& info : list)
            if (info.id.value == window) return &info;
        return nullptr;
    }

    std::optional<testing::XvfbServer> server_;
    Display* display_ = nullptr;
    std::unique_ptr<platform::ScreenCapture> capture_;
};

TEST_F(X11Capture, ListsMappedTopLevelWindowsWithoutAWindowManager) {
    const Window game = make_window(0, 0, 640, 480, 0x202020);
    set_utf8_title(game, "League of Legends (TM) Client \xE2\x80\x94 \xC3\xA9");
    set_class(game, "league", "League of Legends");
    const Window plain = make_window(10, 10, 100, 100, 0);
    // XStoreName stores the bytes in WM_NAME as Latin-1, where \xE9 is one character. The expected
    // title below has it as the two UTF-8 bytes \xC3\xA9.
    XStoreName(display_, plain, "Plain Latin-1 \xE9");
    const Window own = make_window(20, 20, 100, 100, 0);
    XStoreName(display_, own, "ours");
    // This process's own id marks the window as ours, which must keep it out of the list although
    // it is mapped.
    set_longs(own, "_NET_WM_PID", XA_CARDINAL, {static_cast<long>(::getpid())});
    const Window hidden = make_window(30, 30, 100, 100, 0, /*map=*/false);
    XStoreName(display_, hidden, "unmapped");
    // The titles, classes and process id were set after make_window's sync and may still be in
    // Xlib's buffer. Without this, the capture connection could miss them.
    XSync(display_, False);

    auto windows = capture_->windows();
    ASSERT_TRUE(windows.has_value()) << windows.error().message();
    // Of the four windows, the unmapped one and the one with our process id are left out.
    EXPECT_EQ(windows->size(), 2u);
    const auto* g = find(*windows, game);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->title, "League of Legends (TM) Client \xE2\x80\x94 \xC3\xA9");
    EXPECT_EQ(g->app_name, "League of Legends");
    EXPECT_EQ(g->minimized, false);
    const auto* p = find(*windows, plain);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "Plain Latin-1 \xC3\xA9");
    EXPECT_EQ(p->app_name, std::nullopt);
    EXPECT_EQ(find(*windows, own), nullptr);
    EXPECT_EQ(find(*windows, hidden), nullptr);

    // The window titled as the League client is on the screen, so the choice must come from it, as
    // the label's ending tells.
    auto choice = resolve_monitor(*capture_);
    ASSERT_TRUE(choice.has_value()) << choice.error().message();
    EXPECT_TRUE(choice->label.ends_with(" (League window)")) << choice->label;
}

TEST_F(X11Capture, FollowsTheWindowManagersClientListAndMinimisedState) {
    const Window iconic = make_window(0, 0, 100, 100, 0, /*map=*/false);
    // WM_STATE holds the state and then the icon window, here 0 for none. The window is unmapped,
    // so only the client list below can bring it into the result.
    set_longs(iconic, "WM_STATE", atom("WM_STATE"), {IconicState, 0});
    const Window hidden = make_window(0, 0, 100, 100, 0);
    // This window stays mapped, so its minimised state can be learnt only from this property.
    set_longs(hidden, "_NET_WM_STATE", XA_ATOM, {static_cast<long>(atom("_NET_WM_STATE_HIDDEN"))});
    const Window shown = make_window(0, 0, 100, 100, 0);
    set_longs(shown, "WM_STATE", atom("WM_STATE"), {NormalState, 0});
    make_window(0, 0, 100, 100, 0);  // mapped, but not a client of the window manager
    // The order here differs from the creation order, so the index checks below show that the
    // result follows the list.
    set_longs(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW,
              {static_cast<long>(shown), static_cast<long>(iconic), static_cast<long>(hidden)});
    XSync(display_, False);

    auto windows = capture_->windows();
    ASSERT_TRUE(windows.has_value()) << windows.error().message();
    ASSERT_EQ(windows->size(), 3u);
    EXPECT_EQ((*windows)[0].id.value, shown);
    EXPECT_EQ((*windows)[0].minimized, false);
    EXPECT_EQ((*windows)[1].id.value, iconic);
    EXPECT_EQ((*windows)[1].minimized, true);
    EXPECT_EQ((*windows)[2].id.value, hidden);
    EXPECT_EQ((*windows)[2].minimized, true);
    // No name property was set, so the title is absent and not an empty string.
    EXPECT_EQ((*windows)[0].title, std::nullopt);
}

TEST_F(X11Capture, CapturesTheMonitorAsRgba) {
    make_window(100, 200, 300, 100, 0x3366cc);
    auto monitors = capture_->monitors();
    ASSERT_TRUE(monitors.has_value()) << monitors.error().message();
    ASSERT_FALSE(monitors->empty());
    auto frame = capture_->capture(monitors->front().id);
    ASSERT_TRUE(frame.has_value()) << frame.error().message();
    EXPECT_EQ(frame->width, 1920u);
    EXPECT_EQ(frame->height, 1080u);
    ASSERT_EQ(frame->pixels.size(), 1920u * 1080u * 4u);
    // The window covers x 100 to 399 and y 200 to 299, so (250, 250) is inside it. Its offset is
    // (250 * 1920 + 250) * 4 = 1921000, and the bytes there are red, green, blue, alpha.
    const std::size_t inside = (std::size_t{250} * 1920 + 250) * 4;
    EXPECT_EQ(frame->pixels[inside + 0], 0x33);
    EXPECT_EQ(frame->pixels[inside + 1], 0x66);
    EXPECT_EQ(frame->pixels[inside + 2], 0xcc);
    EXPECT_EQ(frame->pixels[inside + 3], 0xff);
}

// The counter box read alone must give the very pixels of the whole frame's crop.
void expect_region_matches_frame(platform::ScreenCapture& capture, platform::MonitorId monitor,
                                 const std::vector<CsRegion>& regions) {
    // The frame and the boxes are read at different moments, so the comparison holds only while
    // the screen stays still. Callers place their windows first.
    auto frame = capture_monitor(capture, monitor);
    ASSERT_TRUE(frame.has_value()) << frame.error().message();
    EXPECT_EQ(monitor_frame_size(capture, monitor), (std::pair{frame->width, frame->height}));
    for (const CsRegion& region : regions) {
        SCOPED_TRACE(::testing::Message() << region.x << "," << region.y << " " << region.width << "x" << region.height);
        const GrayImage whole = crop_region_gray(*frame, region);
        // A box partly or wholly outside the monitor must still succeed, with the same clipped
        // size as the crop, and not report an error.
        auto part = capture_region_gray(capture, monitor, region);
        ASSERT_TRUE(part.has_value()) << part.error().message();
        EXPECT_EQ(part->width, whole.width);
        EXPECT_EQ(part->height, whole.height);
        EXPECT_EQ(part->pixels, whole.pixels);
    }
}

TEST_F(X11Capture, ReadsTheCounterBoxAlone) {
    // Edges of differently coloured windows cross the box and the frame's corner.
    make_window(1760, 0, 30, 20, 0xff8000);
    make_window(1790, 10, 100, 40, 0x10e0a0);
    // Only the frame's last 20 columns and 10 rows show this window. The box at (1890, 1060) has
    // 30 by 20 pixels inside the frame, and the window begins 10 in and 10 down.
    make_window(1900, 1070, 50, 50, 0x4020ff);
    auto monitors = capture_->monitors();
    ASSERT_TRUE(monitors.has_value()) << monitors.error().message();
    ASSERT_FALSE(monitors->empty());
    expect_region_matches_frame(*capture_, monitors->front().id,
                                {compute_cs_region(1920, 1080),
                                 {1890, 1060, 70, 24},   // past the right and bottom edges
                                 {1920, 0, 70, 24},      // starts on the right edge: nothing
                                 {5000, 5000, 10, 10}});
    // An id that belongs to no monitor must give an error from both calls, not an empty result.
    EXPECT_FALSE(capture_->monitor_size(platform::MonitorId{0x7fffff0}).has_value());
    EXPECT_FALSE(capture_->capture_area(platform::MonitorId{0x7fffff0}, 0, 0, 10, 10).has_value());
}

TEST_F(X11Capture, MonitorsComeFromRandR) {
    // Two monitors side by side, the right one primary; a window mostly on the right belongs to it.
    Window root = DefaultRootWindow(display_);
    // The server's own monitor follows its output; a monitor of ours that claims the output
    // replaces it.
    RROutput output = None;
    {
        int count = 0;
        XRRMonitorInfo* existing = XRRGetMonitors(display_, root, True, &count);
        if (existing && count > 0 && existing[0].noutput > 0) output = existing[0].outputs[0];
        if (existing) XRRFreeMonitors(existing);
    }
    XRRMonitorInfo* left = XRRAllocateMonitor(display_, output != None ? 1 : 0);
    if (output != None) left->outputs[0] = output;
    left->name = atom("LEFT");
    left->x = 0, left->y = 0, left->width = 960, left->height = 1080;
    left->mwidth = 250, left->mheight = 280;
    XRRMonitorInfo* right = XRRAllocateMonitor(display_, 0);
    right->name = atom("RIGHT");
    right->x = 960, right->y = 0, right->width = 960, right->height = 1080;
    right->mwidth = 250, right->mheight = 280;
    right->primary = True;
    // Both descriptions are written into requests by these calls, so the structures can be freed
    // after the sync.
    XRRSetMonitor(display_, root, left);
    XRRSetMonitor(display_, root, right);
    XSync(display_, False);
    XFree(left);
    XFree(right);

    auto monitors = capture_->monitors();
    ASSERT_TRUE(monitors.has_value()) << monitors.error().message();
    std::vector<std::string> names;
    for (const auto& m : *monitors) names.push_back(m.name.value_or("?"));
    // A server may not take the monitors set above. The checks below would then mean nothing, so
    // the test is skipped.
    if (std::find(names.begin(), names.end(), "RIGHT") == names.end()) GTEST_SKIP() << "this server keeps its monitors";

    // It spans x 800 to 1399: 160 columns on the left monitor, 440 on the right.
    const Window window = make_window(800, 100, 600, 400, 0x00ff00);
    auto monitor = capture_->monitor_of(platform::WindowId{window});
    ASSERT_TRUE(monitor.has_value()) << monitor.error().message();
    EXPECT_EQ(monitor->name, "RIGHT");
    EXPECT_EQ(monitor->primary, true);
    auto frame = capture_->capture(monitor->id);
    ASSERT_TRUE(frame.has_value()) << frame.error().message();
    EXPECT_EQ(frame->width, 960u);
    EXPECT_EQ(frame->height, 1080u);
    EXPECT_EQ(frame->pixels[(std::size_t{200} * 960 + 100) * 4 + 1], 0xff);  // the window at x 1060 on screen
    // Areas are in the monitor's own pixels, not the screen's.
    make_window(1750, 5, 40, 30, 0xc04080);  // across the box's left edge
    // The second box starts at x 960 + 430 = 1390 on the screen and crosses the green window's top
    // right corner at (1400, 100). Its left 10 columns are green from row 10 down. Reading at
    // screen coordinates instead would miss that corner.
    expect_region_matches_frame(*capture_, monitor->id, {compute_cs_region(960, 1080), {430, 90, 20, 20}});

    EXPECT_FALSE(capture_->monitor_of(platform::WindowId{0x7fffff0}).has_value());
}

// The X server restarted under a running match, on the same display: the connection the worker
// had is dead, and it connects again.
TEST(X11CaptureReopen, TheWorkerConnectsAgainAfterTheXServerRestarts) {
    using namespace std::chrono_literals;
    // A display of its own, far above the lowest free ones that other tests' servers are given:
    // one of them could otherwise take the number while this server is down.
    std::string display;
    // The process id spreads the starting number over 500 to 899, so that test processes running
    // together seldom try the same one. A failed start moves on by 7. On success, display keeps
    // the number that worked, which the restart needs.
    auto server = [&]() -> std::optional<testing::XvfbServer> {
        for (int n = 500 + static_cast<int>(::getpid() % 400); n < 1000; n += 7) {
            display = ":" + std::to_string(n);
            if (auto started = testing::XvfbServer::start("640x480x24", display)) return started;
        }
        return std::nullopt;
    }();
    if (!server) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", display.c_str(), 1);
    auto recorder = std::make_shared<diag::CapturingRecorder>();
    diag::set_recorder(recorder);
    auto count = [&](std::string_view message) {
        int n = 0;
        for (const auto& event : recorder->events()) n += event.message == message;
        return n;
    };
    // Polls until the condition holds and gives false after 30 seconds, so a slow machine only
    // delays the test while a stuck worker still fails it.
    auto eventually = [](auto done) {
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    };

    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(std::nullopt);
    auto [ocr_tx, ocr_rx] = make_channel<std::optional<OcrReading>>(std::nullopt);
    std::atomic<int> reads{0};
    OcrWorkerDeps deps;
    deps.open_capture = [] { return platform::open_screen_capture(); };
    // Each call returns a new number and counts itself, so the test can see from its own thread
    // that captures go on.
    deps.read = [&](const GrayImage&) -> std::optional<std::int64_t> { return ++reads; };
    deps.cycle = 10ms;
    deps.reopen_interval = 50ms;
    // Nothing on this screen changes, and reusing the last result for an equal box would stop the
    // counter.
    deps.reuse_unchanged_box = false;
    // The lambda owns deps, but deps.read still refers to reads. The thread is declared after it,
    // so on an early return from a failed assertion the jthread stops and joins before reads is
    // gone.
    std::jthread worker([&, deps = std::move(deps)](std::stop_token stop) mutable {
        run_ocr_worker_with(stop, live_rx, std::move(ocr_tx), false, std::move(deps));
    });
    LiveState match;
    match.game_time = 42.0;
    live_tx.send(match);
    ASSERT_TRUE(eventually([&] { return reads.load() >= 2; }));

    // Destroying the server also waits for its process to end, so the display is given up before
    // it is started again below.
    server.reset();
    ASSERT_TRUE(eventually([&] { return count("ocr: screen capture keeps failing; opening it again") >= 1; }));
    // Taken once the worker has reported the failure. The old connection is dead, so reads beyond
    // this number need a new one.
    const int before = reads.load();
    auto again = testing::XvfbServer::start("640x480x24", display);
    ASSERT_TRUE(again.has_value()) << "Xvfb did not start again on " << display;
    EXPECT_TRUE(eventually([&] { return reads.load() >= before + 2; }));
    // One message belongs to the first connection and at least one more to the new one.
    EXPECT_GE(count("ocr: capturing from monitor"), 2);
    worker.request_stop();
    // The worker must have ended before the recorder is taken away and the channels go out of
    // scope.
    worker.join();
    diag::set_recorder(nullptr);
}

TEST(X11CaptureOpen, FailsWithoutADisplay) {
    ::setenv("DISPLAY", ":4093", 1);
    auto opened = platform::open_screen_capture();
    ASSERT_FALSE(opened.has_value());
    // The message quotes the display name that was tried, so the user can see which setting is
    // wrong.
    EXPECT_EQ(opened.error().message(), "cannot open the X display \":4093\"");
}

}  // namespace
}  // namespace lanewatch
