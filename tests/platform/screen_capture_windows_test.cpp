// The Windows capture layer against a real window: the fake game window (a program of ours)
// paints the counter, this process finds it, resolves its monitor, reads the counter box off
// the screen and recognises it. Under wine this needs an X display (tests/e2e runs it on Xvfb);
// without one the tests are skipped there.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "hud.hpp"
#include "ocr/engine.hpp"
#include "ocr/pipeline.hpp"
#include "ocr_task/monitor.hpp"
#include "platform/known_folders.hpp"
#include "platform/screen_capture.hpp"

namespace lanewatch {
namespace {

namespace fs = std::filesystem;

// The same number goes to the child on its command line, into the picture rendered here for
// comparison and into the expected reading, so all three stay in step.
constexpr std::uint32_t kPainted = 57;
// Compared whole with each listed title, so a window whose title merely contains this text is not
// taken.
constexpr char kTitle[] = "League of Legends (TM) Client";

// Only wine's ntdll exports wine_get_version, so on real Windows this is false whatever DISPLAY
// holds. An empty DISPLAY counts as none.
bool wine_without_display() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    const wchar_t* display = _wgetenv(L"DISPLAY");
    return wine && (display == nullptr || *display == L'\0');
}

// The buffer is far larger than MAX_PATH so that a deep build folder is not cut short. The
// returned length leaves out the terminating NUL, and the resize drops the unused rest.
fs::path own_directory() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return fs::path(path).parent_path();
}

// The fake game window as a child process, ended with the test.
class FakeGameWindow {
public:
    // Empty when the window did not come up within the time-out (with the reason).
    std::string start(std::uint32_t value) {
        const fs::path exe = own_directory() / "lanewatch-fake-game-window.exe";
        if (!fs::exists(exe)) return "the fake game window is not built";
        // Both pipe ends start out inheritable. The read end is then taken out of inheritance, so
        // the child gets only the end it writes to.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return "CreatePipe failed";
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end;
        // Errors share the pipe with normal output, so whatever the child prints before giving up
        // ends up in the reason returned below.
        startup.hStdError = write_end;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        // The quotes keep a path with spaces as one argument. CreateProcessW wants a writable
        // command line, hence a string of our own and data().
        std::wstring command = L"\"" + exe.wstring() + L"\" --value " + std::to_wstring(value);
        const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                            nullptr, &startup, &process_);
        // Must come before the read loop: while this process still holds a write end, ReadFile
        // would not see the pipe close when the child ends early, and the loop would hang.
        CloseHandle(write_end);
        if (!started) {
            CloseHandle(read_end);
            return "CreateProcessW failed";
        }
        // "ready" once painted; a window that cannot be shown ends the program instead.
        std::string said;
        char buffer[256];
        DWORD got = 0;
        // Output may arrive in pieces, such as "rea" and then "dy", so the search runs over all
        // the text so far. A child that ends first closes the pipe, which makes ReadFile fail and
        // ends the loop.
        while (said.find("ready") == std::string::npos && ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
            said.append(buffer, got);
        CloseHandle(read_end);
        if (said.find("ready") == std::string::npos) return "the fake game window did not come up: " + said;
        return {};
    }
    // The handle stays null if no process was started. Otherwise the wait, at most 5 s, lets the
    // window disappear before the next test looks for the same title.
    ~FakeGameWindow() {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 0);
            WaitForSingleObject(process_.hProcess, 5000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

private:
    PROCESS_INFORMATION process_{};
};

class WindowsCapture : public ::testing::Test {
protected:
    // The window is up and painted before capture opens. What the machine cannot provide skips the
    // test, while a capture layer that does not open fails it. If start gives up after launching
    // the child, the destructor of window_ still ends it.
    void SetUp() override {
        if (wine_without_display()) GTEST_SKIP() << "wine shows windows only with an X display";
        if (const std::string why = window_.start(kPainted); !why.empty()) GTEST_SKIP() << why;
        auto opened = platform::open_screen_capture();
        ASSERT_TRUE(opened.has_value()) << opened.error().message();
        capture_ = std::move(*opened);
    }

    // Lists the windows afresh on each call, so a caller sees the current state, such as minimised
    // after ShowWindow. A failed listing is recorded as a test failure here; a missing title only
    // gives nullopt, which callers must assert on.
    std::optional<platform::WindowInfo> game_window() {
        auto windows = capture_->windows();
        EXPECT_TRUE(windows.has_value()) << windows.error().message();
        if (!windows) return std::nullopt;
        for (const auto& window : *windows) {
            if (window.title == kTitle) return window;
        }
        return std::nullopt;
    }

    FakeGameWindow window_;
    std::unique_ptr<platform::ScreenCapture> capture_;
};

TEST_F(WindowsCapture, FindsTheWindowWithItsTitleApplicationNameAndState) {
    const auto game = game_window();
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->app_name, "lanewatch fake game window");  // from its version information
    EXPECT_EQ(game->minimized, false);

    auto monitor = capture_->monitor_of(game->id);
    ASSERT_TRUE(monitor.has_value()) << monitor.error().message();
    EXPECT_EQ(monitor->primary, true);
    ASSERT_TRUE(monitor->name.has_value());
    EXPECT_NE(monitor->name->find("\\\\.\\DISPLAY"), std::string::npos) << *monitor->name;

    auto all = capture_->monitors();
    ASSERT_TRUE(all.has_value()) << all.error().message();
    ASSERT_FALSE(all->empty());
    EXPECT_NE(std::find_if(all->begin(), all->end(), [&](const auto& m) { return m.id == monitor->id; }), all->end());

    // resolve_monitor is given no window id, yet must arrive at the monitor that monitor_of gave.
    // The label shows that it got there through the window and not through the primary fallback.
    auto choice = resolve_monitor(*capture_);
    ASSERT_TRUE(choice.has_value()) << choice.error().message();
    EXPECT_EQ(choice->monitor, monitor->id);
    EXPECT_TRUE(choice->label.ends_with(" (League window)")) << choice->label;
}

TEST_F(WindowsCapture, TheCounterBoxHoldsThePaintedPixelsAndReadsAsTheValue) {
    const auto game = game_window();
    ASSERT_TRUE(game.has_value());
    auto monitor = capture_->monitor_of(game->id);
    ASSERT_TRUE(monitor.has_value()) << monitor.error().message();
    auto size = capture_->monitor_size(monitor->id);
    ASSERT_TRUE(size.has_value()) << size.error().message();
    const auto [width, height] = *size;
    const CsRegion region = compute_cs_region(width, height);
    // The expected picture comes from render_hud at the monitor's full size, so screen coordinates
    // and picture coordinates are the same and one region cuts both.
    const RgbaImage painted = fake_game::render_hud(width, height, kPainted);

    auto box = capture_->capture_area(monitor->id, region.x, region.y, region.width, region.height);
    ASSERT_TRUE(box.has_value()) << box.error().message();
    EXPECT_EQ(box->width, region.width);
    EXPECT_EQ(box->height, region.height);
    // An exact match, with no tolerance for colour or scaling. Comparing inside EXPECT_TRUE keeps
    // a failure from printing the whole pixel buffer.
    EXPECT_TRUE(box->pixels == platform::copy_area(painted, {region.x, region.y, region.width, region.height}).pixels);

    // The whole frame, as the debug dump takes it, is the same screen.
    auto frame = capture_->capture(monitor->id);
    ASSERT_TRUE(frame.has_value()) << frame.error().message();
    EXPECT_EQ(frame->width, width);
    EXPECT_EQ(frame->height, height);
    EXPECT_TRUE(frame->pixels == painted.pixels);

    auto engine = init_digit_engine(platform::temp_dir());
    ASSERT_TRUE(engine.has_value());
    auto gray = capture_region_gray(*capture_, monitor->id, region);
    ASSERT_TRUE(gray.has_value()) << gray.error().message();
    EXPECT_EQ(read_cs(*engine, *gray), std::optional<std::int64_t>(kPainted));
}

TEST_F(WindowsCapture, AMinimisedGameWindowLeavesThePrimaryMonitor) {
    const auto game = game_window();
    ASSERT_TRUE(game.has_value());
    // The id's value is the window handle as a number, so it can be turned back into one for the
    // Win32 calls.
    const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(game->id.value));
    ShowWindow(handle, SW_MINIMIZE);
    // The window belongs to another process and may not be minimised yet when ShowWindow returns.
    // This polls for up to 50 times 100 ms, about 5 s; if that runs out, the minimized check below
    // fails.
    for (int i = 0; i < 50 && !IsIconic(handle); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto minimised = game_window();
    ASSERT_TRUE(minimised.has_value());
    EXPECT_EQ(minimised->minimized, true);
    auto choice = resolve_monitor(*capture_);
    ASSERT_TRUE(choice.has_value()) << choice.error().message();
    EXPECT_TRUE(choice->label.ends_with(" (primary; League window not found)")) << choice->label;
}

// Stands outside the fixture because it needs no game window, so it is not skipped when the fake
// one cannot be started.
TEST(WindowsCaptureErrors, AGoneWindowOrMonitorIsAnErrorText) {
    auto opened = platform::open_screen_capture();
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    auto gone = (*opened)->monitor_of(platform::WindowId{0x7FFFFFF0});
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().message(), "the window no longer exists");
    auto frame = (*opened)->capture(platform::MonitorId{0x7FFFFFF0});
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error().message(), "the monitor is no longer connected");
}

}  // namespace
}  // namespace lanewatch
