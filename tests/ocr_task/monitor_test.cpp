/*
 * Checks how the monitor to capture is chosen from the listed windows and monitors, and that a
 * captured counter box equals the same box cut from a whole frame. The choice tests script a
 * FakeCapture with windows, monitors and a window-to-monitor map, call resolve_monitor and compare
 * the label and monitor id, or the error text. The capture test uses its own minimal facility,
 * which overrides nothing beyond listing, lookup and whole-frame capture. Each case builds a fresh
 * facility, so no scripted state carries over.
 */
#include "ocr_task/monitor.hpp"

#include <gtest/gtest.h>

#include "fake_capture.hpp"

namespace lanewatch {
namespace {

using platform::MonitorId;
using platform::MonitorInfo;
using platform::WindowId;
using platform::WindowInfo;
using testing::FakeCapture;

// The primary monitor is deliberately second in the lists below: a fallback that just took the
// first entry would give 10 instead of 20.
const MonitorInfo left{MonitorId{10}, "Left", false};
const MonitorInfo right{MonitorId{20}, "Right", true};

// By default a window has no application name and is known not to be minimised; passing nullopt
// last stands for a state that could not be read.
WindowInfo window(std::uint64_t id, std::optional<std::string> title, std::optional<std::string> app = std::nullopt,
                  std::optional<bool> minimized = false) {
    return WindowInfo{WindowId{id}, std::move(title), std::move(app), minimized};
}

// Both label and id are needed: 20 is the client window's monitor and also the primary, so the
// label alone tells a found window from the fallback.
struct Case {
    const char* name;
    std::vector<WindowInfo> windows;
    std::string label;
    std::uint64_t monitor;
};

TEST(ResolveMonitor, ChoosesTheGameWindowsMonitor) {
    // Window ids decide the expected monitor through the map in the loop. In the first case
    // windows 1 (monitor 10) and 2 (monitor 20) both match, and 20 is expected although window 2
    // comes second, so the better title beats list order. With equal scores the order decides:
    // window 1 comes first, giving 10.
    const Case cases[] = {
        {"client title wins over a plain match listed first",
         {window(1, "League of Legends"), window(2, "League of Legends (TM) Client")},
         "Right (League window)", 20},
        {"client title wins when listed first",
         {window(2, "League of Legends (TM) Client"), window(1, "League of Legends")},
         "Right (League window)", 20},
        {"first of equal scores", {window(1, "league of legends"), window(2, "LEAGUE OF LEGENDS")},
         "Left (League window)", 10},
        {"application name alone makes a candidate", {window(3, "Editor"), window(1, std::nullopt, "League of Legends")},
         "Left (League window)", 10},
        {"(tm) client in the application name does not score", {window(1, "x", "League of Legends (TM) Client"),
                                                               window(2, "League of Legends")},
         "Left (League window)", 10},
        {"minimised game window is skipped",
         {window(2, "League of Legends (TM) Client", std::nullopt, true), window(1, "League of Legends")},
         "Left (League window)", 10},
        {"unreadable minimised state counts as shown",
         {window(2, "League of Legends (TM) Client", std::nullopt, std::nullopt)}, "Right (League window)", 20},
        {"only minimised game window: primary", {window(2, "League of Legends (TM) Client", std::nullopt, true)},
         "Right (primary; League window not found)", 20},
        {"no game window: primary", {window(3, "Terminal", "xterm")}, "Right (primary; League window not found)", 20},
        {"window gone before its monitor was found", {window(9, "League of Legends")},
         "Right (primary; League window not found)", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCapture capture;
        capture.window_list = c.windows;
        capture.monitor_list = std::vector<MonitorInfo>{left, right};
        // Window 9 has no entry, so its lookup finds no monitor and the primary is expected
        // instead of an error. Window 3 maps to the left, so picking the terminal by mistake would
        // show as 10.
        capture.monitor_of_window = {{1, left}, {2, right}, {3, left}};
        auto choice = resolve_monitor(capture);
        ASSERT_TRUE(choice.has_value()) << choice.error().message();
        EXPECT_EQ(choice->label, c.label);
        EXPECT_EQ(choice->monitor.value, c.monitor);
    }
}

TEST(ResolveMonitor, PrimaryFallbackAndUnknownNames) {
    struct Fallback {
        std::vector<MonitorInfo> monitors;
        std::string label;
        std::uint64_t monitor;
    };
    const Fallback cases[] = {
        {{left, right}, "Right (primary; League window not found)", 20},
        // An unreadable primary flag is passed over, and with no primary the first is taken.
        {{MonitorInfo{MonitorId{5}, "A", std::nullopt}, MonitorInfo{MonitorId{6}, "B", false}},
         "A (primary; League window not found)", 5},
        {{MonitorInfo{MonitorId{5}, "A", std::nullopt}, MonitorInfo{MonitorId{6}, std::nullopt, true}},
         "unknown (primary; League window not found)", 6},
    };
    // No windows are scripted here; the expected labels rely on the fake's default list holding no
    // League window.
    for (const Fallback& c : cases) {
        FakeCapture capture;
        capture.monitor_list = c.monitors;
        auto choice = resolve_monitor(capture);
        ASSERT_TRUE(choice.has_value()) << choice.error().message();
        EXPECT_EQ(choice->label, c.label);
        EXPECT_EQ(choice->monitor.value, c.monitor);
    }

    // The test places monitor 7 only in the window map, so the label has to be built from what the
    // window lookup returned.
    FakeCapture unnamed;
    unnamed.window_list = std::vector<WindowInfo>{window(1, "League of Legends (TM) Client")};
    unnamed.monitor_of_window = {{1, MonitorInfo{MonitorId{7}, std::nullopt, false}}};
    EXPECT_EQ(resolve_monitor(unnamed)->label, "unknown (League window)");
}

TEST(ResolveMonitor, Errors) {
    // An empty list is a successful listing with nothing in it, so its message carries no
    // underlying cause, unlike the failed listing below.
    FakeCapture none;
    none.monitor_list = std::vector<MonitorInfo>{};
    EXPECT_EQ(resolve_monitor(none).error().message(), "No monitors found");

    FakeCapture broken;
    broken.monitor_list = fail(std::string("RandR missing"));
    EXPECT_EQ(resolve_monitor(broken).error().message(), "Failed to list monitors: RandR missing");

    // A failed window listing is reported as an error; it must not pass for "no League window" and
    // fall back to the primary.
    FakeCapture no_windows;
    no_windows.window_list = fail(std::string("no window list"));
    EXPECT_EQ(resolve_monitor(no_windows).error().message(), "Failed to list windows: no window list");
}

// A facility with nothing but whole frames: the area and size come from the defaults.
struct WholeFramesOnly : platform::ScreenCapture {
    // Returned by copy on every capture, so repeated captures give identical pixels until a test
    // replaces it, also with a failure.
    Result<RgbaImage> next = FakeCapture::patterned_frame(320, 180, 3);
    Result<std::vector<WindowInfo>> windows() override { return std::vector<WindowInfo>{}; }
    Result<std::vector<MonitorInfo>> monitors() override { return std::vector<MonitorInfo>{}; }
    Result<MonitorInfo> monitor_of(WindowId) override { return fail(std::string("")); }
    Result<RgbaImage> capture(MonitorId) override { return next; }
};

TEST(CaptureRegionGray, EqualsTheCropOfAWholeFrame) {
    WholeFramesOnly capture;
    // The boxes cover the normal case and the clipping edges. Of the 70x24 box at 300,170 only
    // 20x10 pixels lie inside the 320x180 frame; the last box has zero width but lies inside it.
    const CsRegion regions[] = {
        compute_cs_region(320, 180),
        {0, 0, 320, 180},
        {300, 170, 70, 24},   // past the right and bottom edges
        {320, 10, 5, 5},      // starts on the right edge: nothing
        {400, 500, 10, 10},   // wholly outside
        {5, 7, 0, 3},
    };
    auto frame = capture_monitor(capture, MonitorId{1});
    ASSERT_TRUE(frame.has_value());
    for (const CsRegion& region : regions) {
        SCOPED_TRACE(::testing::Message() << region.x << "," << region.y << " " << region.width << "x" << region.height);
        const GrayImage whole = crop_region_gray(*frame, region);
        auto part = capture_region_gray(capture, MonitorId{1}, region);
        ASSERT_TRUE(part.has_value()) << part.error().message();
        // Sizes are compared as well as pixels, because two empty images have equal pixel data
        // whatever their dimensions.
        EXPECT_EQ(part->width, whole.width);
        EXPECT_EQ(part->height, whole.height);
        EXPECT_EQ(part->pixels, whole.pixels);
    }
    EXPECT_EQ(monitor_frame_size(capture, MonitorId{1}), (std::pair<std::uint32_t, std::uint32_t>{320, 180}));

    // Kept to the end, since every later capture from this facility fails too. Both calls must
    // pass the cause on behind the same prefix.
    capture.next = fail(std::string("BadMatch"));
    EXPECT_EQ(capture_region_gray(capture, MonitorId{1}, regions[0]).error().message(), "Screen capture failed: BadMatch");
    EXPECT_EQ(monitor_frame_size(capture, MonitorId{1}).error().message(), "Screen capture failed: BadMatch");
}

TEST(AsciiLower, LeavesMultiByteTextAlone) {
    EXPECT_EQ(ascii_lower("League Of LEGENDS (TM) Client"), "league of legends (tm) client");
    // The bytes C3 84 are the UTF-8 form of a capital A with umlaut. Both lie above the ASCII
    // range, so they must stay as they are; changing either could turn the text into another
    // character or invalid UTF-8.
    EXPECT_EQ(ascii_lower("\xC3\x84rger"), "\xC3\x84rger");
}

}  // namespace
}  // namespace lanewatch
