// Screen capture on Windows: top-level windows from EnumWindows, monitors from
// EnumDisplayMonitors, pixels with a GDI BitBlt from the screen into a 32-bit DIB section.
// Coordinates are physical pixels: the program is per-monitor DPI aware (its manifest; the
// capturing thread makes sure of it).
#include "platform/screen_capture.hpp"

#include <windows.h>
#include <dwmapi.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "platform/monitor_area.hpp"
#include "platform/windows/screen_capture_pixels.hpp"
#include "platform/windows/system_text.hpp"

namespace lanewatch::platform {
namespace {

using windows::last_error_text;
using windows::to_utf8;

// Per-monitor awareness for the calling thread when the process does not have it already
// (a build without the manifest); the call exists from Windows 10 1607.
void make_thread_dpi_aware() {
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
    using AreEqual = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
    // The three calls are looked up at run time, because importing them directly would keep the
    // program from starting on a system that lacks them. user32.dll is already loaded, and
    // GetModuleHandleW takes no reference that would need releasing.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return;
    auto get = reinterpret_cast<GetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
    auto equal = reinterpret_cast<AreEqual>(reinterpret_cast<void*>(GetProcAddress(user32, "AreDpiAwarenessContextsEqual")));
    if (!get || !set || !equal) return;
    const DPI_AWARENESS_CONTEXT current = get();
    // The two per-monitor contexts compare as different, and under either one coordinates are
    // physical pixels, so both are tested.
    if (equal(current, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || equal(current, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE))
        return;
    // The setter returns null for a context the system does not know; the older one is the
    // fallback. Only the calling thread changes.
    if (!set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

// Nothing means the title could not be read; an empty string means the window has none.
std::optional<std::string> window_title(HWND window) {
    // GetWindowTextLengthW returns 0 both for an empty title and on failure. Only the last error
    // tells them apart, and it has to be cleared first because success does not reset it.
    SetLastError(ERROR_SUCCESS);
    const int length = GetWindowTextLengthW(window);
    if (length == 0) {
        if (GetLastError() != ERROR_SUCCESS) return std::nullopt;
        return std::string();
    }
    // One more for the terminating null, which GetWindowTextW counts in the size it is given but
    // not in the length it returns.
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, title.data(), length + 1);
    if (got <= 0) return GetLastError() == ERROR_SUCCESS ? std::optional<std::string>(std::string()) : std::nullopt;
    // The title may have changed since it was measured: a shorter one is trimmed here, a longer
    // one was cut to the buffer.
    title.resize(static_cast<std::size_t>(got));
    return to_utf8(title);
}

std::optional<std::wstring> process_image(DWORD pid) {
    // The limited right is enough for the image path and is granted for more processes than the
    // full query right, elevated ones among them. Nothing comes back for a process that has ended
    // or cannot be opened.
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return std::nullopt;
    // Room for the longest path Windows handles, 32767 characters, and its null.
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    const BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
    CloseHandle(process);
    if (!ok) return std::nullopt;
    // On success `size` has become the length without the terminating null.
    path.resize(size);
    return path;
}

std::optional<std::string> version_text(const std::vector<BYTE>& info, WORD language, WORD code_page,
                                        const wchar_t* key) {
    wchar_t sub_block[96];
    // Language 0x0409 and code page 0x04B0 give \StringFileInfo\040904b0\FileDescription; the
    // four-digit padding is part of the block's name. That is 40 characters, well within the
    // buffer.
    std::swprintf(sub_block, 96, L"\\StringFileInfo\\%04x%04x\\%ls", language, code_page, key);
    void* value = nullptr;
    UINT length = 0;
    // `value` points into `info` and is not freed; the text is copied out of it below.
    if (!VerQueryValueW(info.data(), sub_block, &value, &length) || !value || length == 0) return std::nullopt;
    std::wstring text(static_cast<const wchar_t*>(value), length);
    while (!text.empty() && (text.back() == L'\0' || text.back() == L' ')) text.pop_back();
    // The length can include the terminating null and padding, trimmed above. A field holding
    // nothing else counts as missing, so the caller goes on to the next language.
    if (text.empty()) return std::nullopt;
    return to_utf8(text);
}

// FileDescription, else ProductName, of an executable's version information, in the first
// language it lists (then US English in Unicode and in Windows Latin-1).
std::optional<std::string> application_name_of(const std::wstring& image) {
    const std::size_t slash = image.find_last_of(L"\\/");
    // Worked out before the version information is read, so there is still a name to offer when
    // the file has none.
    const std::optional<std::string> file_name = to_utf8(slash == std::wstring::npos ? image : image.substr(slash + 1));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(image.c_str(), &ignored);
    std::optional<std::string> description;
    std::optional<std::string> product;
    if (size > 0) {
        std::vector<BYTE> info(size);
        if (GetFileVersionInfoW(image.c_str(), 0, size, info.data())) {
            std::vector<std::pair<WORD, WORD>> languages;
            void* table = nullptr;
            UINT table_size = 0;
            if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &table, &table_size) && table) {
                const auto* entries = static_cast<const WORD*>(table);
                // The table is pairs of 16-bit words, language then code page: 8 bytes hold 4
                // words, so two pairs. Testing i + 1 leaves out an odd word at the end.
                for (UINT i = 0; i + 1 < table_size / sizeof(WORD); i += 2) languages.emplace_back(entries[i], entries[i + 1]);
            }
            // Appended after the listed languages, so they are tried only for a field those did
            // not give. They also cover a file without a translation table.
            languages.emplace_back(0x0409, 0x04B0);
            languages.emplace_back(0x0409, 0x04E4);
            for (const auto& [language, code_page] : languages) {
                // The first hit stays. The two fields are filled independently, so they can come
                // from different languages.
                if (!description) description = version_text(info, language, code_page, L"FileDescription");
                if (!product) product = version_text(info, language, code_page, L"ProductName");
            }
        }
    }
    return windows::application_name(description, product, file_name);
}

// A cloaked window, such as one on another virtual desktop, passes IsWindowVisible although
// nothing of it is on screen. When the attribute cannot be read, the window counts as not cloaked.
bool is_cloaked(HWND window) {
    DWORD cloaked = 0;
    return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
}

// The friendly names the display configuration gives, by GDI device name (\\.\DISPLAY1).
std::map<std::wstring, std::wstring> friendly_monitor_names() {
    std::map<std::wstring, std::wstring> out;
    UINT32 path_count = 0;
    UINT32 mode_count = 0;
    // Any failure gives an empty map, and monitor_area then falls back to the device name. This
    // includes a display change between the two calls that makes the buffers too small.
    if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &path_count, &mode_count) != ERROR_SUCCESS) return out;
    std::vector<DISPLAYCONFIG_PATH_INFO> paths(path_count);
    std::vector<DISPLAYCONFIG_MODE_INFO> modes(mode_count);
    if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &path_count, paths.data(), &mode_count, modes.data(), nullptr) !=
        ERROR_SUCCESS)
        return out;
    // The query writes back how many paths it really filled, which may be fewer than the buffer
    // holds.
    paths.resize(path_count);
    for (const auto& path : paths) {
        // Two questions per path: the source gives the GDI device name used as the key, the target
        // gives the monitor's own name. Each header must state its type, size, adapter and id
        // before the call.
        DISPLAYCONFIG_SOURCE_DEVICE_NAME source{};
        source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
        source.header.size = sizeof source;
        source.header.adapterId = path.sourceInfo.adapterId;
        source.header.id = path.sourceInfo.id;
        DISPLAYCONFIG_TARGET_DEVICE_NAME target{};
        target.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_TARGET_NAME;
        target.header.size = sizeof target;
        target.header.adapterId = path.targetInfo.adapterId;
        target.header.id = path.targetInfo.id;
        if (DisplayConfigGetDeviceInfo(&source.header) != ERROR_SUCCESS ||
            DisplayConfigGetDeviceInfo(&target.header) != ERROR_SUCCESS)
            continue;
        // Mirrored monitors share one source and so one key; emplace keeps the first name found.
        if (target.monitorFriendlyDeviceName[0] != L'\0')
            out.emplace(source.viewGdiDeviceName, target.monitorFriendlyDeviceName);
    }
    return out;
}

// Describes one monitor, or gives nothing when its handle is no longer valid. `friendly` may be
// null, and the name is then the bare device name.
std::optional<MonitorArea<RECT>> monitor_area(HMONITOR monitor, const std::map<std::wstring, std::wstring>* friendly) {
    MONITORINFOEXW details{};
    // The size tells GetMonitorInfoW that this is the extended structure, with room for the device
    // name.
    details.cbSize = sizeof details;
    if (!GetMonitorInfoW(monitor, &details)) return std::nullopt;
    MonitorArea<RECT> area;
    area.info.id = MonitorId{reinterpret_cast<std::uintptr_t>(monitor)};
    area.info.primary = (details.dwFlags & MONITORINFOF_PRIMARY) != 0;
    const std::wstring device = details.szDevice;
    std::wstring name = device;
    if (friendly) {
        // Both names are shown, as in "Name (\\.\DISPLAY1)", so two monitors of the same model
        // stay distinct.
        if (auto found = friendly->find(device); found != friendly->end()) name = found->second + L" (" + device + L")";
    }
    area.info.name = to_utf8(name);
    // The whole monitor, taskbar included, in virtual-screen coordinates: left and top are
    // negative for a monitor to the left of or above the primary one.
    area.rect = details.rcMonitor;
    return area;
}

// `list` carries the caller's vector through the enumeration; returning TRUE keeps it going.
BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(monitor);
    return TRUE;
}

// Only gathers handles, so the slower questions about each window are asked after the enumeration
// has ended.
BOOL CALLBACK collect_window(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// GDI objects released in reverse order of creation.
class ScreenGrab {
public:
    // The null window stands for the whole virtual screen. A failure here is reported by grab(),
    // since the constructor has no result to give.
    ScreenGrab() : screen_(GetDC(nullptr)) {}
    ~ScreenGrab() {
        if (memory_) {
            // GDI does not delete a bitmap that is still selected into a device context, so the
            // earlier one goes back first.
            if (previous_) SelectObject(memory_, previous_);
            DeleteDC(memory_);
        }
        if (bitmap_) DeleteObject(bitmap_);
        // A context from GetDC is released, not deleted like the one this class created.
        if (screen_) ReleaseDC(nullptr, screen_);
    }
    ScreenGrab(const ScreenGrab&) = delete;
    ScreenGrab& operator=(const ScreenGrab&) = delete;

    // The pixels of a non-empty rectangle of the virtual screen.
    Result<RgbaImage> grab(LONG x, LONG y, std::uint32_t width, std::uint32_t height) {
        if (!screen_) return fail(last_error_text("GetDC failed"));
        memory_ = CreateCompatibleDC(screen_);
        if (!memory_) return fail(last_error_text("CreateCompatibleDC failed"));
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = static_cast<LONG>(width);
        format.bmiHeader.biHeight = -static_cast<LONG>(height);  // negative: rows top-down
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(screen_, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap_ || !bits) return fail(last_error_text("CreateDIBSection failed"));
        previous_ = SelectObject(memory_, bitmap_);
        if (!BitBlt(memory_, 0, 0, static_cast<int>(width), static_cast<int>(height), screen_, x, y, SRCCOPY))
            return fail(last_error_text("BitBlt failed"));
        GdiFlush();
        return windows::bgra_to_rgba(static_cast<const std::uint8_t*>(bits), std::size_t{width} * 4, width, height);
    }

private:
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

class WindowsScreenCapture final : public ScreenCapture {
public:
    Result<std::vector<WindowInfo>> windows() override {
        std::vector<HWND> all;
        if (!EnumWindows(&collect_window, reinterpret_cast<LPARAM>(&all)))
            return fail(last_error_text("EnumWindows failed"));
        const DWORD own_pid = GetCurrentProcessId();
        const HWND console = GetConsoleWindow();
        std::map<DWORD, std::optional<std::string>> names;  // one version lookup per process
        std::vector<WindowInfo> out;
        for (HWND window : all) {
            if (window == console || !IsWindowVisible(window) || is_cloaked(window)) continue;
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == own_pid) continue;
            WindowInfo info;
            info.id = WindowId{reinterpret_cast<std::uintptr_t>(window)};
            info.title = window_title(window);
            auto [entry, fresh] = names.try_emplace(pid);
            if (fresh) {
                if (auto image = process_image(pid)) entry->second = application_name_of(*image);
            }
            info.app_name = entry->second;
            info.minimized = IsIconic(window) != 0;
            out.push_back(std::move(info));
        }
        return out;
    }

    Result<std::vector<MonitorInfo>> monitors() override { return monitor_infos(monitor_areas()); }

    Result<MonitorInfo> monitor_of(WindowId window) override {
        const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window.value));
        if (!IsWindow(handle)) return fail(std::string("the window no longer exists"));
        const HMONITOR monitor = MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST);
        if (!monitor) return fail(std::string("No monitors found"));
        const auto friendly = friendly_monitor_names();
        auto area = monitor_area(monitor, &friendly);
        if (!area) return fail(last_error_text("GetMonitorInfoW failed"));
        return std::move(area->info);
    }

    Result<RgbaImage> capture(MonitorId monitor) override {
        auto rect = monitor_rect(monitor);
        if (!rect) return std::unexpected(std::move(rect.error()));
        ScreenGrab grab;
        return grab.grab(rect->left, rect->top, static_cast<std::uint32_t>(rect->right - rect->left),
                         static_cast<std::uint32_t>(rect->bottom - rect->top));
    }

    Result<std::pair<std::uint32_t, std::uint32_t>> monitor_size(MonitorId monitor) override {
        auto rect = monitor_rect(monitor);
        if (!rect) return std::unexpected(std::move(rect.error()));
        return std::pair{static_cast<std::uint32_t>(rect->right - rect->left),
                         static_cast<std::uint32_t>(rect->bottom - rect->top)};
    }

    Result<RgbaImage> capture_area(MonitorId monitor, std::uint32_t x, std::uint32_t y,
                                                       std::uint32_t width, std::uint32_t height) override {
        auto rect = monitor_rect(monitor);
        if (!rect) return std::unexpected(std::move(rect.error()));
        const Area area = clamp_area(Area{x, y, width, height}, static_cast<std::uint32_t>(rect->right - rect->left),
                                     static_cast<std::uint32_t>(rect->bottom - rect->top));
        if (area.width == 0 || area.height == 0) return RgbaImage{area.width, area.height, {}};
        ScreenGrab grab;
        return grab.grab(rect->left + static_cast<LONG>(area.x), rect->top + static_cast<LONG>(area.y), area.width,
                         area.height);
    }

private:
    // A monitor handle stays valid until the display configuration changes; then the
    // monitor is looked for again and reported gone.
    Result<RECT> monitor_rect(MonitorId monitor) {
        auto areas = monitor_areas(false);
        if (!areas) return std::unexpected(std::move(areas.error()));
        for (const auto& area : *areas) {
            if (area.info.id == monitor) {
                if (area.rect.right <= area.rect.left || area.rect.bottom <= area.rect.top)
                    return fail(std::string("the monitor has no pixels"));
                return area.rect;
            }
        }
        return fail(std::string("the monitor is no longer connected"));
    }

    MonitorAreas<RECT> monitor_areas(bool with_names = true) {
        std::vector<HMONITOR> handles;
        if (!EnumDisplayMonitors(nullptr, nullptr, &collect_monitor, reinterpret_cast<LPARAM>(&handles)))
            return fail(last_error_text("EnumDisplayMonitors failed"));
        const auto friendly = with_names ? friendly_monitor_names() : std::map<std::wstring, std::wstring>{};
        std::vector<MonitorArea<RECT>> out;
        for (HMONITOR handle : handles) {
            if (auto area = monitor_area(handle, with_names ? &friendly : nullptr)) out.push_back(std::move(*area));
        }
        return out;
    }
};

}  // namespace

Result<std::unique_ptr<ScreenCapture>> open_screen_capture() {
    make_thread_dpi_aware();
    if (GetSystemMetrics(SM_CMONITORS) <= 0) return fail(std::string("no display is attached"));
    return std::make_unique<WindowsScreenCapture>();
}

}  // namespace lanewatch::platform
