// The Windows console: virtual-terminal output in UTF-8 and key records from ReadConsoleInputW.

#include "platform/console.hpp"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/windows/console_input.hpp"
#include "platform/windows/system_text.hpp"
#include "support/crash.hpp"

namespace lanewatch::platform {

namespace {

using windows::last_error_text;

constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[H\x1b[2J\x1b[?25l";
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Modes without line input, echo and processed input: keys arrive one by one, and Ctrl+C is a
// key rather than a request to end the program. Quick Edit is off: a click would start a
// selection that blocks every write until Esc or Enter, freezing the dashboard. It changes only
// together with ENABLE_EXTENDED_FLAGS, as does the insert mode, which stays as the user set it.
constexpr DWORD kInputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr DWORD kOutputModeAdded = ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;

// Wine's console keeps a cell model of the screen and draws the terminal from it: our
// sequences land in the model as printable characters and reach the terminal intact only
// while they stay on one line of it. There every write starts at column 0 of a model line
// wider than any frame; on Windows the console interprets the sequences itself.
constexpr SHORT kWineModelWidth = 32000;

bool running_under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// What the console was before; the crash hooks restore from these, so they are plain statics.
struct SavedConsole {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    UINT input_code_page = 0;
    UINT output_code_page = 0;
    bool screen_entered = false;  // the alternate screen is up and the cursor hidden
    CONSOLE_CURSOR_INFO cursor{};
    bool cursor_saved = false;
    bool wine = false;
    COORD buffer_size{};  // under wine, before the model line was widened
};
SavedConsole g_saved;
std::atomic<bool> g_console_raw{false};

// Whole UTF-16 units of at most `limit` from the front, never splitting a surrogate pair.
std::size_t utf16_prefix(std::wstring_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    const wchar_t last = text[limit - 1];
    return last >= 0xD800 && last <= 0xDBFF ? limit - 1 : limit;
}

bool write_ascii(HANDLE output, const char* text, DWORD size) noexcept {
    DWORD written = 0;
    if (g_saved.wine) WriteConsoleA(output, "\r", 1, &written, nullptr);
    return WriteConsoleA(output, text, size, &written, nullptr) != 0;
}

// With processed input off Windows sends no Ctrl+C signal, the key arrives as a key. Wine
// still raises one from the terminal's interrupt character; while the console is ours it
// must not end the program either (only "q" quits).
BOOL WINAPI ignore_interrupt(DWORD type) {
    return type == CTRL_C_EVENT && g_console_raw.load() ? TRUE : FALSE;
}

// The leave sequence goes out while the terminal sequences are still understood; then the
// modes and code pages come back. Keys still queued are dropped, as on POSIX, so they do not
// reach the shell. Runs once; false when a mode could not be put back.
bool restore_console_state() noexcept {
    if (!g_console_raw.exchange(false)) return true;
    if (g_saved.screen_entered) write_ascii(g_saved.output, kLeaveSequence, sizeof kLeaveSequence - 1);
    bool ok = SetConsoleMode(g_saved.output, g_saved.output_mode) != 0;
    // With ENABLE_EXTENDED_FLAGS, so the Quick Edit and insert modes as they were read come back
    // even where the mode read did not carry the flag.
    ok = SetConsoleMode(g_saved.input, g_saved.input_mode | ENABLE_EXTENDED_FLAGS) != 0 && ok;
    if (g_saved.output_code_page != 0) SetConsoleOutputCP(g_saved.output_code_page);
    if (g_saved.input_code_page != 0) SetConsoleCP(g_saved.input_code_page);
    if (g_saved.cursor_saved) SetConsoleCursorInfo(g_saved.output, &g_saved.cursor);
    if (g_saved.wine && g_saved.buffer_size.X > 0) SetConsoleScreenBufferSize(g_saved.output, g_saved.buffer_size);
    FlushConsoleInputBuffer(g_saved.input);
    return ok;
}

void restore_console() noexcept { (void)restore_console_state(); }

class WindowsConsole final : public tui::Backend {
public:
    ~WindowsConsole() override { (void)restore(); }

    Result<void> enter() override {
        if (entered_) return {};
        input_ = GetStdHandle(STD_INPUT_HANDLE);
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD input_mode = 0;
        DWORD output_mode = 0;
        if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE || output_ == nullptr ||
            output_ == INVALID_HANDLE_VALUE || !GetConsoleMode(input_, &input_mode) ||
            !GetConsoleMode(output_, &output_mode)) {
            return fail("standard input and output must be a terminal");
        }
        g_saved = SavedConsole{input_, output_, input_mode, output_mode, GetConsoleCP(), GetConsoleOutputCP()};
        g_saved.cursor_saved = GetConsoleCursorInfo(output_, &g_saved.cursor) != 0;
        g_saved.wine = running_under_wine();
        if (g_saved.wine) {
            CONSOLE_SCREEN_BUFFER_INFO info{};
            if (GetConsoleScreenBufferInfo(output_, &info)) g_saved.buffer_size = info.dwSize;
        }
        g_console_raw.store(true);
        static const bool interrupt_handler = SetConsoleCtrlHandler(&ignore_interrupt, TRUE) != 0;
        (void)interrupt_handler;
        crash_handle_ = register_restore_action(&restore_console);
        entered_ = true;

        if (!SetConsoleMode(output_, output_mode | kOutputModeAdded)) {
            const std::string message = last_error_text("the console does not take terminal sequences (Windows 10 or later is needed)");
            (void)restore();
            return fail(message);
        }
        if (!SetConsoleMode(input_, kInputMode | (input_mode & ENABLE_INSERT_MODE))) {
            const std::string message = last_error_text("SetConsoleMode failed");
            (void)restore();
            return fail(message);
        }
        // Output goes out as UTF-16, which needs no code page; UTF-8 is for anything else that
        // writes to this console meanwhile (a crash report, a library's message).
        SetConsoleOutputCP(CP_UTF8);
        SetConsoleCP(CP_UTF8);
        // Hidden for the console itself too, so it does not show its own idea of the cursor.
        if (g_saved.cursor_saved) {
            CONSOLE_CURSOR_INFO hidden = g_saved.cursor;
            hidden.bVisible = FALSE;
            SetConsoleCursorInfo(output_, &hidden);
        }
        if (g_saved.wine && g_saved.buffer_size.Y > 0)
            SetConsoleScreenBufferSize(output_, COORD{kWineModelWidth, g_saved.buffer_size.Y});
        FlushConsoleInputBuffer(input_);
        g_saved.screen_entered = true;
        if (auto r = write(std::string_view(kEnterSequence, sizeof kEnterSequence - 1)); !r) {
            (void)restore();
            return r;
        }
        return {};
    }

    Result<void> restore() override {
        if (!entered_) return {};
        entered_ = false;
        if (crash_handle_ >= 0) {
            unregister_restore_action(crash_handle_);
            crash_handle_ = -1;
        }
        if (!restore_console_state()) return fail(last_error_text("failed to leave raw mode"));
        return {};
    }

    Result<tui::Rect> size() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(output_ ? output_ : GetStdHandle(STD_OUTPUT_HANDLE), &info))
            return fail(last_error_text("GetConsoleScreenBufferInfo failed"));
        // The visible window, not the buffer: the buffer may hold thousands of rows of history.
        const int width = info.srWindow.Right - info.srWindow.Left + 1;
        const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
        return tui::Rect{0, 0, static_cast<std::uint16_t>(width > 0 ? width : 0),
                         static_cast<std::uint16_t>(height > 0 ? height : 0)};
    }

    Result<void> write(std::string_view bytes) override {
        // UTF-16 shows right whatever the console's code page and font fallback.
        windows::to_utf16(bytes, wide_);
        if (g_saved.wine && g_console_raw.load()) wide_.insert(wide_.begin(), L'\r');
        std::wstring_view rest(wide_);
        const HANDLE output = output_ ? output_ : GetStdHandle(STD_OUTPUT_HANDLE);
        while (!rest.empty()) {
            const std::size_t take = utf16_prefix(rest, kWriteChunk);
            DWORD written = 0;
            if (!WriteConsoleW(output, rest.data(), static_cast<DWORD>(take), &written, nullptr))
                return fail(last_error_text("write to the terminal failed"));
            if (written == 0) return fail("write to the terminal failed: nothing was written");
            rest.remove_prefix(written);
        }
        return {};
    }

    Result<bool> poll_event(std::chrono::milliseconds timeout) override { return wait_for_event(timeout); }

    Result<tui::Event> read_event() override {
        while (queue_.empty()) {
            auto ready = wait_for_event(std::chrono::milliseconds(-1));
            if (!ready) return std::unexpected(ready.error());
        }
        tui::Event event = queue_.front();
        queue_.pop_front();
        return event;
    }

private:
    // Older consoles refuse a single write above 64 KiB; wine's model line must hold it whole.
    static constexpr std::size_t kWriteChunk = 30 * 1024;

    // Waits until an event is queued; a negative timeout waits without limit. True when one is.
    Result<bool> wait_for_event(std::chrono::milliseconds timeout) {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + timeout;
        while (queue_.empty()) {
            DWORD wait = INFINITE;
            if (timeout.count() >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
                wait = left > 0 ? static_cast<DWORD>(left) : 0;
            }
            const DWORD woke = WaitForSingleObject(input_, wait);
            if (woke == WAIT_TIMEOUT) return false;
            if (woke != WAIT_OBJECT_0) return fail(last_error_text("waiting for the terminal's input failed"));
            if (auto r = read_available(); !r) return std::unexpected(r.error());
            if (timeout.count() >= 0 && queue_.empty() && clock::now() >= deadline) return false;
        }
        return true;
    }

    // Reads every record the console holds now and queues the events they make.
    Result<void> read_available() {
        DWORD count = 0;
        if (!GetNumberOfConsoleInputEvents(input_, &count)) return fail(last_error_text("reading the terminal's input failed"));
        while (count > 0) {
            INPUT_RECORD records[64];
            DWORD got = 0;
            if (!ReadConsoleInputW(input_, records, count < 64 ? count : 64, &got))
                return fail(last_error_text("read from the terminal failed"));
            if (got == 0) break;
            for (DWORD i = 0; i < got; ++i) {
                auto translated = translator_.translate(records[i]);
                if (!translated) continue;
                if (translated->kind == windows::TranslatedInput::Kind::Resize) {
                    auto s = size();
                    if (!s) return std::unexpected(s.error());
                    queue_.push_back(tui::ResizeEvent{s->width, s->height});
                } else {
                    for (unsigned n = 0; n < translated->count; ++n) queue_.push_back(translated->key);
                }
            }
            count = got < count ? count - got : 0;
        }
        return {};
    }

    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    bool entered_ = false;
    int crash_handle_ = -1;
    windows::KeyTranslator translator_;
    std::deque<tui::Event> queue_;
    std::wstring wide_;
};

}  // namespace

tui::ColourDepth console_colour_depth() {
    if (!running_under_wine()) return tui::ColourDepth::Direct;
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    return tui::terminal_colour_depth(term ? term : "", colorterm ? colorterm : "");
}

std::unique_ptr<tui::Backend> make_console_backend() { return std::make_unique<WindowsConsole>(); }

Result<tui::Terminal> open_console_terminal() { return tui::Terminal::with_backend(make_console_backend(), true); }

}  // namespace lanewatch::platform
