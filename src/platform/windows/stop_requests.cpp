// Windows: the console's close, log-off and shut-down events, and the end of the session told
// to windows. The process loads user32 (screen capture), so Windows counts it a windowed
// program and sends log-off and shut-down as WM_QUERYENDSESSION / WM_ENDSESSION to its
// top-level windows, not to the console handler: a hidden window on a thread of its own
// takes them. Either way the process ends when the handler returns, so it waits for done().

#include "platform/stop_requests.hpp"

#include <windows.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/thread.hpp"

namespace lanewatch::platform {

namespace {

// Below the about 5 s Windows gives a handler, with room to spare for the rest of the end.
constexpr DWORD kKeepWaitMs = 4500;

std::atomic<StopReason> g_reason{StopReason::None};
HANDLE g_done = nullptr;  // manual-reset: set by done(), waited for by the handlers

void request(StopReason reason) {
    StopReason none = StopReason::None;
    g_reason.compare_exchange_strong(none, reason);
}

// Lets the event loop see the request, then holds the process until the match is kept.
void request_and_wait(StopReason reason) {
    request(reason);
    if (g_done != nullptr) (void)WaitForSingleObject(g_done, kKeepWaitMs);
}

BOOL WINAPI on_console_control(DWORD type) {
    switch (type) {
        case CTRL_CLOSE_EVENT: request_and_wait(StopReason::ConsoleClosed); break;
        case CTRL_LOGOFF_EVENT: request_and_wait(StopReason::LogOff); break;
        case CTRL_SHUTDOWN_EVENT: request_and_wait(StopReason::ShutDown); break;
        default: break;
    }
    return FALSE;  // on to the crash hooks' handler, which restores the console
}

LRESULT CALLBACK session_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wparam != FALSE) {
                request_and_wait((static_cast<DWORD>(lparam) & ENDSESSION_LOGOFF) != 0 ? StopReason::LogOff
                                                                                       : StopReason::ShutDown);
            }
            return 0;
        case WM_CLOSE:  // sent by the destructor
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

constexpr wchar_t kWindowClass[] = L"lanewatch.session";

std::jthread g_session_thread;
std::atomic<HWND> g_session_window{nullptr};

// The hidden window and its message loop. Without the window the console events still come.
void run_session_window(HANDLE ready) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &session_window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    (void)RegisterClassW(&window_class);
    // A top-level window (not a message-only one): only those hear of the session's end.
    HWND window = CreateWindowExW(0, kWindowClass, L"lanewatch", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                  window_class.hInstance, nullptr);
    g_session_window.store(window);
    SetEvent(ready);
    if (window == nullptr) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

StopRequests::StopRequests() {
    g_reason.store(StopReason::None);
    g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    (void)SetConsoleCtrlHandler(&on_console_control, TRUE);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    try {
        g_session_thread = start_thread([ready](std::stop_token) { run_session_window(ready); });
        if (ready != nullptr) (void)WaitForSingleObject(ready, INFINITE);
    } catch (const std::system_error&) {
        // No thread to spare: the console's events still come.
    }
    if (ready != nullptr) CloseHandle(ready);
}

StopRequests::~StopRequests() {
    done();
    (void)SetConsoleCtrlHandler(&on_console_control, FALSE);
    if (HWND window = g_session_window.exchange(nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
    if (g_session_thread.joinable()) g_session_thread.join();
    if (g_done != nullptr) {
        CloseHandle(g_done);
        g_done = nullptr;
    }
}

StopReason StopRequests::requested() { return g_reason.load(); }

void StopRequests::done() {
    if (g_done != nullptr) SetEvent(g_done);
}

}  // namespace lanewatch::platform
