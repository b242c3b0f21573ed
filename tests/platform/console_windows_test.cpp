// The Windows console backend on a console of the test's own: the modes and code pages it sets
// and puts back, on restore and from the crash hook, keys written into its input, and the error
// without a console. Under wine the console needs an X display (tests/e2e runs it on Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/console.hpp"
#include "support/crash.hpp"

namespace lanewatch::platform {
namespace {

struct ConsoleState {
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    UINT input_code_page = 0;
    UINT output_code_page = 0;
    BOOL cursor_visible = TRUE;
    friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};

ConsoleState state_of(HANDLE input, HANDLE output) {
    ConsoleState s;
    GetConsoleMode(input, &s.input_mode);
    GetConsoleMode(output, &s.output_mode);
    s.input_code_page = GetConsoleCP();
    s.output_code_page = GetConsoleOutputCP();
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(output, &cursor)) s.cursor_visible = cursor.bVisible;
    return s;
}

// Standard handles swapped for the given ones for one test.
class StdHandles {
public:
    StdHandles(HANDLE input, HANDLE output)
        : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {
        SetStdHandle(STD_INPUT_HANDLE, input);
        SetStdHandle(STD_OUTPUT_HANDLE, output);
    }
    ~StdHandles() {
        SetStdHandle(STD_INPUT_HANDLE, input_);
        SetStdHandle(STD_OUTPUT_HANDLE, output_);
    }

private:
    HANDLE input_;
    HANDLE output_;
};

// A console of this process's own, whatever the test runner gave it.
class OwnConsole : public ::testing::Test {
protected:
    void SetUp() override {
        FreeConsole();
        if (!AllocConsole()) GTEST_SKIP() << "no console can be made here";
        input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        output_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(input_, INVALID_HANDLE_VALUE);
        ASSERT_NE(output_, INVALID_HANDLE_VALUE);
        // Wine makes a working console only with a display to show its window on.
        DWORD mode = 0;
        if (!GetConsoleMode(input_, &mode) || !GetConsoleMode(output_, &mode)) GTEST_SKIP() << "the new console does not work here";
        // A start that is not ours to keep: line input with echo, processed input, Quick Edit
        // and insert mode on (conhost's default), a legacy code page.
        SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_EXTENDED_FLAGS |
                                   ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
        SetConsoleMode(output_, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
        SetConsoleCP(850);
        SetConsoleOutputCP(850);
        before_ = state_of(input_, output_);
        ASSERT_NE(before_.input_mode & ENABLE_QUICK_EDIT_MODE, 0u) << "the console keeps no Quick Edit mode";
    }
    void TearDown() override {
        console.reset();  // restores while the console is still there
        handles_.reset();
        if (input_ && input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
        if (output_ && output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
        FreeConsole();
    }

    void expect_raw() {
        const ConsoleState now = state_of(input_, output_);
        EXPECT_EQ(now.input_mode & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
        EXPECT_NE(now.input_mode & ENABLE_WINDOW_INPUT, 0u);
        // Quick Edit off, so a click cannot freeze the drawing; the insert mode as it was.
        EXPECT_NE(now.input_mode & ENABLE_EXTENDED_FLAGS, 0u);
        EXPECT_EQ(now.input_mode & ENABLE_QUICK_EDIT_MODE, 0u);
        EXPECT_NE(now.input_mode & ENABLE_INSERT_MODE, 0u);
        EXPECT_NE(now.output_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
        EXPECT_NE(now.output_mode & DISABLE_NEWLINE_AUTO_RETURN, 0u);
        EXPECT_EQ(now.output_code_page, static_cast<UINT>(CP_UTF8));
        EXPECT_FALSE(now.cursor_visible);
    }

    // The backend, entered on this console with the standard handles pointing at it until the
    // test ends.
    void enter_console() {
        handles_.emplace(input_, output_);
        console = make_console_backend();
        auto entered = console->enter();
        ASSERT_TRUE(entered.has_value()) << entered.error().report();
    }

    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    ConsoleState before_;
    std::optional<StdHandles> handles_;
    std::unique_ptr<tui::Backend> console;
};

TEST_F(OwnConsole, EnterSetsRawModesAndRestorePutsBackEverything) {
    ASSERT_NO_FATAL_FAILURE(enter_console());
    expect_raw();
    auto size = console->size();
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(size->width, 0);
    EXPECT_GT(size->height, 0);
    EXPECT_TRUE(console->write("\x1b[1;1Hlanewatch \xc3\xb6 \xe2\xa3\xbf"));
    ASSERT_TRUE(console->restore());
    EXPECT_EQ(state_of(input_, output_), before_);
    EXPECT_TRUE(console->restore());  // a second restore changes nothing
    EXPECT_EQ(state_of(input_, output_), before_);
}

TEST_F(OwnConsole, TheCrashHookRestoresToo) {
    ASSERT_NO_FATAL_FAILURE(enter_console());
    expect_raw();
    run_restore_actions();  // what a crash report runs first
    EXPECT_EQ(state_of(input_, output_), before_);
    EXPECT_TRUE(console->restore());
    EXPECT_EQ(state_of(input_, output_), before_);
}

TEST_F(OwnConsole, KeysTypedIntoTheConsoleArriveAsEvents) {
    ASSERT_NO_FATAL_FAILURE(enter_console());
    INPUT_RECORD records[4]{};
    for (auto& r : records) r.EventType = KEY_EVENT;
    records[0].Event.KeyEvent = {TRUE, 1, 'Q', 0, {}, 0};
    records[0].Event.KeyEvent.uChar.UnicodeChar = L'q';
    records[1].Event.KeyEvent = records[0].Event.KeyEvent;
    records[1].Event.KeyEvent.bKeyDown = FALSE;
    records[2].Event.KeyEvent = {TRUE, 1, 'C', 0, {}, LEFT_CTRL_PRESSED};
    records[2].Event.KeyEvent.uChar.UnicodeChar = 0x03;
    records[3].Event.KeyEvent = records[2].Event.KeyEvent;
    records[3].Event.KeyEvent.bKeyDown = FALSE;
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input_, records, 4, &written));

    auto ready = console->poll_event(std::chrono::milliseconds(2000));
    ASSERT_TRUE(ready.has_value());
    ASSERT_TRUE(*ready);
    auto first = console->read_event();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(std::holds_alternative<tui::KeyEvent>(*first));
    EXPECT_TRUE(std::get<tui::KeyEvent>(*first).is_press_of(U'q'));
    // With processed input off, Ctrl+C is a key and the program lives on.
    auto second = console->read_event();
    ASSERT_TRUE(second.has_value());
    ASSERT_TRUE(std::holds_alternative<tui::KeyEvent>(*second));
    EXPECT_TRUE(std::get<tui::KeyEvent>(*second).is_press_of(U'c'));
    EXPECT_TRUE(std::get<tui::KeyEvent>(*second).ctrl);
    // Nothing else is queued: the key-up records meant nothing.
    auto more = console->poll_event(std::chrono::milliseconds(50));
    ASSERT_TRUE(more.has_value());
    EXPECT_FALSE(*more);
    EXPECT_TRUE(console->restore());
}

TEST_F(OwnConsole, ARecordWithARepeatCountGivesThatManyPresses) {
    ASSERT_NO_FATAL_FAILURE(enter_console());
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent = {TRUE, 3, '2', 0, {}, 0};
    record.Event.KeyEvent.uChar.UnicodeChar = L'2';
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input_, &record, 1, &written));
    for (int i = 0; i < 3; ++i) {
        auto ready = console->poll_event(std::chrono::milliseconds(2000));
        ASSERT_TRUE(ready.has_value());
        ASSERT_TRUE(*ready) << "press " << i;
        auto event = console->read_event();
        ASSERT_TRUE(event.has_value());
        ASSERT_TRUE(std::holds_alternative<tui::KeyEvent>(*event));
        EXPECT_TRUE(std::get<tui::KeyEvent>(*event).is_press_of(U'2'));
    }
    auto more = console->poll_event(std::chrono::milliseconds(50));
    ASSERT_TRUE(more.has_value());
    EXPECT_FALSE(*more);
    EXPECT_TRUE(console->restore());
}

TEST(NoConsole, EnteringIsTheTerminalError) {
    // Standard input and output redirected to files, as with "lanewatch > out.txt".
    wchar_t dir[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
    const std::wstring path = std::wstring(dir) + L"lanewatch-no-console.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
        StdHandles handles(file, file);
        auto console = make_console_backend();
        auto entered = console->enter();
        ASSERT_FALSE(entered.has_value());
        EXPECT_EQ(entered.error().message(), "standard input and output must be a terminal");
        EXPECT_TRUE(console->restore());
    }
    CloseHandle(file);
}

}  // namespace
}  // namespace lanewatch::platform
