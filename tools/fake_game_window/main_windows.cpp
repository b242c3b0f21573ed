// lanewatch-fake-game-window.exe [--value N] [--count-up] [--value-file PATH] [--title TEXT]: a
// borderless window covering the primary monitor that looks enough like the game for the screen
// reader: the game's title, a dark HUD and the CS counter showing N (with --count-up, rising by
// one every second, as far as 999; with --value-file, the number kept in PATH, painted again when
// it changes). Prints "ready" once the window is painted; runs until closed or killed.

#include <windows.h>

#include <cstdio>
#include <string>

#include "hud.hpp"
#include "options.hpp"
#include "value_file.hpp"

namespace {

struct Frame {
    std::uint32_t value = 0;
    lanewatch::RgbaImage hud;
    std::string bgra;  // the HUD in GDI's byte order
    BITMAPINFO format{};
};
Frame g_frame;
std::string g_value_file;

constexpr UINT_PTR kCountTimer = 1;
constexpr UINT_PTR kFileTimer = 2;

void render(std::uint32_t width, std::uint32_t height, std::uint32_t value) {
    g_frame.value = value;
    g_frame.hud = lanewatch::fake_game::render_hud(width, height, value);
    g_frame.bgra.resize(g_frame.hud.pixels.size());
    for (std::size_t i = 0; i < g_frame.hud.pixels.size(); i += 4) {
        g_frame.bgra[i + 0] = static_cast<char>(g_frame.hud.pixels[i + 2]);
        g_frame.bgra[i + 1] = static_cast<char>(g_frame.hud.pixels[i + 1]);
        g_frame.bgra[i + 2] = static_cast<char>(g_frame.hud.pixels[i + 0]);
        g_frame.bgra[i + 3] = 0;
    }
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            SetDIBitsToDevice(dc, 0, 0, g_frame.hud.width, g_frame.hud.height, 0, 0, 0, g_frame.hud.height,
                              g_frame.bgra.data(), &g_frame.format, DIB_RGB_COLORS);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_TIMER:
            if (wparam == kCountTimer && g_frame.value < 999) {
                render(g_frame.hud.width, g_frame.hud.height, g_frame.value + 1);
                InvalidateRect(window, nullptr, FALSE);
            }
            if (wparam == kFileTimer) {
                if (auto kept = lanewatch::fake_game::read_value_file(g_value_file); kept && *kept != g_frame.value) {
                    render(g_frame.hud.width, g_frame.hud.height, *kept);
                    InvalidateRect(window, nullptr, FALSE);
                }
            }
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wparam, lparam);
    }
}

std::wstring widen(const std::string& text) {
    std::wstring out(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()));
    out.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // No --class: a Win32 window's class name is the program's own.
    auto options = lanewatch::fake_game::parse_window_options(argc, argv, false);
    if (!options) {
        std::fputs(options.error().c_str(), stderr);
        return 2;
    }
    std::uint32_t value = options->value;
    g_value_file = options->value_file;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "lanewatch-fake-game-window: no screen\n");
        return 1;
    }
    if (!g_value_file.empty()) value = lanewatch::fake_game::read_value_file(g_value_file).value_or(0);
    render(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), value);
    g_frame.format.bmiHeader.biSize = sizeof g_frame.format.bmiHeader;
    g_frame.format.bmiHeader.biWidth = width;
    g_frame.format.bmiHeader.biHeight = -height;
    g_frame.format.bmiHeader.biPlanes = 1;
    g_frame.format.bmiHeader.biBitCount = 32;
    g_frame.format.bmiHeader.biCompression = BI_RGB;

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = L"lanewatch fake game window";
    if (!RegisterClassW(&window_class)) {
        std::fprintf(stderr, "lanewatch-fake-game-window: RegisterClassW failed (%lu)\n", GetLastError());
        return 1;
    }
    // Shown only once the frame is ready, so nobody ever sees a counterless window.
    const HWND window = CreateWindowExW(0, window_class.lpszClassName, widen(options->title).c_str(), WS_POPUP, 0, 0,
                                        width, height, nullptr, nullptr, instance, nullptr);
    if (!window) {
        std::fprintf(stderr, "lanewatch-fake-game-window: CreateWindowExW failed (%lu)\n", GetLastError());
        return 1;
    }
    if (options->count_up) SetTimer(window, kCountTimer, 1000, nullptr);
    if (!g_value_file.empty()) SetTimer(window, kFileTimer, 200, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    GdiFlush();
    std::printf("ready\n");
    std::fflush(stdout);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
