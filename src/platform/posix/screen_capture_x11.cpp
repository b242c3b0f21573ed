// Screen capture on X11: client windows from the window manager's list (or the mapped children of
// the root without one), monitors from XRandR, frames with XGetImage on the root window.
#include "platform/screen_capture.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/monitor_area.hpp"
#include "platform/posix/screen_capture_x11_geometry.hpp"

namespace lanewatch::platform {
namespace {

using x11::Rect;

// Xlib reports protocol errors through one process-wide handler; the default one exits. Ours
// records the code for the thread that is waiting on the reply.
thread_local int last_x_error = 0;

// Returning lets the failed Xlib call come back with its own failure value instead of ending the
// process, so callers check that value as well as the recorded code.
int record_x_error(Display*, XErrorEvent* event) {
    last_x_error = event->error_code;
    return 0;
}

// A lost connection must not end the program; later calls see `lost` and fail.
int quiet_io_error(Display*) { return 0; }

// Set by mark_lost and cleared nowhere, so a capture object whose connection broke keeps failing;
// a new one has to be opened.
struct ConnectionState {
    bool lost = false;
};

// Xlib calls this after the I/O error handler, in place of its default step, which exits the
// process. The state pointer is the one given at registration, so it must stay valid until the
// display is closed.
void mark_lost(Display*, void* state) { static_cast<ConnectionState*>(state)->lost = true; }

// Collects the protocol errors of the requests issued while it lives.
class ErrorTrap {
public:
    // The traps of a thread share one variable, so a nested trap clears what the outer one has
    // gathered. windows() can keep a trap open around minimized() because it ignores its own
    // result.
    explicit ErrorTrap(Display* display) : display_(display) {
        // Errors arrive asynchronously. This round trip brings in those of earlier requests, so
        // that the reset below drops them and they are not blamed on the trapped calls.
        XSync(display_, False);
        last_x_error = 0;
    }
    // The first error code since construction, 0 when none; waits for every reply.
    int finish() {
        // Without this round trip, the error of a request that has no reply could still be on its
        // way when the code is read.
        XSync(display_, False);
        return std::exchange(last_x_error, 0);
    }

private:
    Display* display_;
};

std::string error_text(Display* display, int code) {
    char buffer[256] = {};
    XGetErrorText(display, code, buffer, sizeof buffer);
    return buffer[0] ? std::string(buffer) : "X error " + std::to_string(code);
}

struct XFreeDeleter {
    void operator()(void* p) const {
        if (p) XFree(p);
    }
};

// The raw bytes of a window property of the given type and format, or nothing.
struct Property {
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    unsigned long items = 0;
    int format = 0;
};

// Reads at most 2^20 units of 32 bits, that is 4 MiB, from the start of the property, and leaves
// the property in place on the server.
std::optional<Property> get_property(Display* display, Window window, Atom name, Atom type) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Long enough for any title or list we read (the length is in 32-bit units).
    const int status = XGetWindowProperty(display, window, name, 0, 1L << 20, False, type, &actual_type,
                                          &actual_format, &items, &remaining, &data);
    // Ownership is taken before the checks, so the early return below still frees the buffer.
    Property property{std::unique_ptr<unsigned char, XFreeDeleter>(data), items, actual_format};
    // Success alone proves little: a missing property also reports Success, with type None, and
    // one of another type reports Success with its real type and no contents.
    if (status != Success || actual_type == None || (type != AnyPropertyType && actual_type != type) || !data)
        return std::nullopt;
    return property;
}

// 32-bit format properties come back as arrays of long, whatever the width of long.
std::vector<unsigned long> property_longs(const Property& property) {
    // Any other format gives an empty list instead of misread memory, which is why callers test
    // for emptiness before they use front().
    if (property.format != 32) return {};
    const auto* values = reinterpret_cast<const unsigned long*>(property.data.get());
    return {values, values + property.items};
}

class X11ScreenCapture final : public ScreenCapture {
public:
    explicit X11ScreenCapture(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        // The handler keeps the address of connection_, so this object must stay where it was
        // built; the deleted copy operations also rule out implicit moves.
        XSetIOErrorExitHandler(display_, &mark_lost, &connection_);
        // False creates an atom the server does not know yet, so a name no other client has used
        // still gives a valid atom, and looking up that property simply finds nothing.
        net_client_list_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
        net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
        net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
        net_wm_state_ = XInternAtom(display_, "_NET_WM_STATE", False);
        net_wm_state_hidden_ = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
        wm_state_ = XInternAtom(display_, "WM_STATE", False);
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        // XRRGetMonitors belongs to RandR 1.5. A server that reports 1.4 leaves this false, and
        // monitor_areas() then treats the whole root window as one monitor.
        has_monitors_ = XRRQueryExtension(display_, &event_base, &error_base) &&
                        XRRQueryVersion(display_, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
    }
    // The members are still alive while this body runs, so a loss noticed during the close can
    // still be written to connection_.
    ~X11ScreenCapture() override { XCloseDisplay(display_); }
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    Result<std::vector<WindowInfo>> windows() override {
        if (connection_.lost) return fail(lost_text());
        ErrorTrap trap(display_);
        std::vector<Window> candidates = client_windows();
        std::vector<WindowInfo> out;
        const auto own_pid = static_cast<unsigned long>(::getpid());
        for (Window window : candidates) {
            if (auto pid = get_property(display_, window, net_wm_pid_, XA_CARDINAL)) {
                auto values = property_longs(*pid);
                if (!values.empty() && values.front() == own_pid) continue;
            }
            WindowInfo info;
            info.id = WindowId{window};
            info.title = title_of(window);
            info.app_name = class_of(window);
            info.minimized = minimized(window);
            out.push_back(std::move(info));
        }
        // Windows that vanished while being read are simply missing; nothing else can fail here.
        trap.finish();
        if (connection_.lost) return fail(lost_text());
        return out;
    }

    Result<std::vector<MonitorInfo>> monitors() override { return monitor_infos(monitor_areas()); }

    Result<MonitorInfo> monitor_of(WindowId window) override {
        auto areas = monitor_areas();
        if (!areas) return std::unexpected(std::move(areas.error()));
        ErrorTrap trap(display_);
        XWindowAttributes attributes{};
        int x = 0;
        int y = 0;
        Window child = None;
        const Window id = static_cast<Window>(window.value);
        const bool ok = XGetWindowAttributes(display_, id, &attributes) &&
                        XTranslateCoordinates(display_, id, root_, 0, 0, &x, &y, &child);
        if (const int code = trap.finish(); code != 0 || !ok)
            return fail(code ? error_text(display_, code) : std::string("window attributes unavailable"));
        std::vector<Rect> rects;
        for (const auto& area : *areas) rects.push_back(area.rect);
        const auto best = x11::best_monitor(Rect{x, y, attributes.width, attributes.height}, rects);
        if (!best) return fail(std::string("No monitors found"));
        return (*areas)[*best].info;
    }

    Result<RgbaImage> capture(MonitorId monitor) override {
        auto rect = readable_rect(monitor);
        if (!rect) return std::unexpected(std::move(rect.error()));
        return grab(rect->x, rect->y, rect->width, rect->height);
    }

    Result<std::pair<std::uint32_t, std::uint32_t>> monitor_size(MonitorId monitor) override {
        auto rect = readable_rect(monitor);
        if (!rect) return std::unexpected(std::move(rect.error()));
        return std::pair{static_cast<std::uint32_t>(rect->width), static_cast<std::uint32_t>(rect->height)};
    }

    Result<RgbaImage> capture_area(MonitorId monitor, std::uint32_t x, std::uint32_t y,
                                                       std::uint32_t width, std::uint32_t height) override {
        auto rect = readable_rect(monitor);
        if (!rect) return std::unexpected(std::move(rect.error()));
        const Area area = clamp_area(Area{x, y, width, height}, static_cast<std::uint32_t>(rect->width),
                                     static_cast<std::uint32_t>(rect->height));
        // XGetImage rejects an empty rectangle; an empty cut of the frame needs no request.
        if (area.width == 0 || area.height == 0) return RgbaImage{area.width, area.height, {}};
        return grab(rect->x + area.x, rect->y + area.y, area.width, area.height);
    }

private:
    static std::string lost_text() { return "the connection to the X server was lost"; }

    // The part of the monitor inside the root window, in root coordinates: a monitor reaching past
    // the root window cannot be read there. Never empty.
    Result<Rect> readable_rect(MonitorId monitor) {
        auto areas = monitor_areas();
        if (!areas) return std::unexpected(std::move(areas.error()));
        auto found = std::find_if(areas->begin(), areas->end(),
                                  [&](const MonitorArea<Rect>& area) { return area.info.id == monitor; });
        if (found == areas->end()) return fail(std::string("the monitor is no longer connected"));
        const Rect screen = root_rect();
        const std::int64_t x0 = std::clamp<std::int64_t>(found->rect.x, 0, screen.width);
        const std::int64_t y0 = std::clamp<std::int64_t>(found->rect.y, 0, screen.height);
        const std::int64_t x1 = std::clamp<std::int64_t>(found->rect.x + found->rect.width, x0, screen.width);
        const std::int64_t y1 = std::clamp<std::int64_t>(found->rect.y + found->rect.height, y0, screen.height);
        if (x1 == x0 || y1 == y0) return fail(std::string("the monitor lies outside the screen"));
        return Rect{x0, y0, x1 - x0, y1 - y0};
    }

    // The pixels of a non-empty rectangle of the root window.
    Result<RgbaImage> grab(std::int64_t x, std::int64_t y, std::int64_t width,
                                               std::int64_t height) {
        ErrorTrap trap(display_);
        XImage* image = XGetImage(display_, root_, static_cast<int>(x), static_cast<int>(y),
                                  static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
        const int code = trap.finish();
        if (connection_.lost) {
            if (image) XDestroyImage(image);
            return fail(lost_text());
        }
        if (!image) return fail(code ? error_text(display_, code) : std::string("XGetImage failed"));
        RgbaImage frame = to_rgba(image);
        XDestroyImage(image);
        return frame;
    }

    Rect root_rect() {
        Screen* screen = DefaultScreenOfDisplay(display_);
        return Rect{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    }

    std::vector<Window> client_windows() {
        // If the property exists, its list is final, even when empty; the window tree is searched
        // only when the property is missing.
        if (auto list = get_property(display_, root_, net_client_list_, XA_WINDOW)) {
            std::vector<Window> out;
            for (unsigned long value : property_longs(*list)) out.push_back(static_cast<Window>(value));
            return out;
        }
        // Without a window manager the top-level windows are the root's children; front first.
        Window root_return = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> out;
        if (!XQueryTree(display_, root_, &root_return, &parent, &children, &count)) return out;
        std::unique_ptr<Window, XFreeDeleter> owned(children);
        // XQueryTree lists children from bottom to top, so counting down puts the topmost window
        // first. The test before the decrement keeps the unsigned index from wrapping when count
        // is 0.
        for (unsigned int i = count; i-- > 0;) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;
            // Override-redirect windows, such as menus and tooltips, bypass window management, so
            // they are not application windows.
            if (attributes.map_state != IsViewable || attributes.override_redirect) continue;
            out.push_back(children[i]);
        }
        return out;
    }

    // Prefers the UTF-8 title, then falls back to the older WM_NAME, whose encoding varies and
    // must be converted. Empty means that neither could be read.
    std::optional<std::string> title_of(Window window) {
        if (auto name = get_property(display_, window, net_wm_name_, utf8_string_); name && name->format == 8) {
            return std::string(reinterpret_cast<const char*>(name->data.get()), name->items);
        }
        XTextProperty text{};
        if (!XGetWMName(display_, window, &text) || !text.value) return std::nullopt;
        std::unique_ptr<unsigned char, XFreeDeleter> value(text.value);
        char** list = nullptr;
        int count = 0;
        std::optional<std::string> title;
        // Negative results are errors, while positive ones count characters that could not be
        // converted, so a partly converted title is still accepted.
        if (Xutf8TextPropertyToTextList(display_, &text, &list, &count) >= Success && list) {
            title = std::string();
            for (int i = 0; i < count; ++i) *title += list[i];
            XFreeStringList(list);
        } else if (text.format == 8) {
            // With no conversion available, the bytes are passed on as they are and need not be
            // valid UTF-8.
            title = std::string(reinterpret_cast<const char*>(text.value), text.nitems);
        }
        return title;
    }

    std::optional<std::string> class_of(Window window) {
        XClassHint hint{};
        if (!XGetClassHint(display_, window, &hint)) return std::nullopt;
        // Both strings are allocated by Xlib and belong to the caller, so the unused name is
        // wrapped too, just to be freed.
        std::unique_ptr<char, XFreeDeleter> name(hint.res_name);
        std::unique_ptr<char, XFreeDeleter> klass(hint.res_class);
        if (!klass) return std::nullopt;
        return std::string(klass.get());
    }

    // Either hint is enough: the hidden atom in _NET_WM_STATE, or IconicState as the first value
    // of WM_STATE. If both properties are absent the answer is false.
    std::optional<bool> minimized(Window window) {
        ErrorTrap trap(display_);
        bool hidden = false;
        if (auto state = get_property(display_, window, net_wm_state_, XA_ATOM)) {
            for (unsigned long atom : property_longs(*state)) hidden = hidden || atom == net_wm_state_hidden_;
        }
        if (auto state = get_property(display_, window, wm_state_, wm_state_)) {
            auto values = property_longs(*state);
            hidden = hidden || (!values.empty() && values.front() == IconicState);
        }
        // An error, such as the window closing between the two reads, makes the state unknown
        // rather than false.
        if (trap.finish() != 0) return std::nullopt;
        return hidden;
    }

    MonitorAreas<Rect> monitor_areas() {
        if (connection_.lost) return fail(lost_text());
        std::vector<MonitorArea<Rect>> out;
        if (has_monitors_) {
            ErrorTrap trap(display_);
            int count = 0;
            XRRMonitorInfo* list = XRRGetMonitors(display_, root_, True, &count);
            for (int i = 0; list && i < count; ++i) {
                const XRRMonitorInfo& m = list[i];
                MonitorArea<Rect> area;
                area.info.id = MonitorId{static_cast<std::uint64_t>(m.name)};
                if (char* name = XGetAtomName(display_, m.name)) {
                    area.info.name = std::string(name);
                    XFree(name);
                }
                area.info.primary = m.primary != 0;
                area.rect = Rect{m.x, m.y, m.width, m.height};
                out.push_back(std::move(area));
            }
            if (list) XRRFreeMonitors(list);
            if (const int code = trap.finish(); code != 0) return fail(error_text(display_, code));
        }
        if (out.empty()) {
            // No RandR monitor: the whole root window is the one monitor.
            MonitorArea<Rect> area;
            area.info.id = MonitorId{0};
            area.info.name = "screen " + std::to_string(DefaultScreen(display_));
            area.info.primary = true;
            area.rect = root_rect();
            out.push_back(std::move(area));
        }
        return out;
    }

    static RgbaImage to_rgba(XImage* image) {
        RgbaImage frame;
        frame.width = static_cast<std::uint32_t>(image->width);
        frame.height = static_cast<std::uint32_t>(image->height);
        // The product is computed in size_t: 32 bits would overflow at 32768 by 32768 pixels with
        // 4 bytes each.
        frame.pixels.resize(std::size_t{frame.width} * frame.height * 4);
        std::uint8_t* out = frame.pixels.data();
        // The byte copy is right only if all of these hold; other depths, byte orders or masks
        // take the slower XGetPixel path.
        const bool common = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                            image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
        if (common) {
            // The usual 24-bit true-colour layout: B, G, R, pad in memory.
            for (std::uint32_t y = 0; y < frame.height; ++y) {
                // Rows start at multiples of bytes_per_line, which can include padding, so the row
                // pointer is worked out anew instead of running on from the previous row.
                const auto* row = reinterpret_cast<const std::uint8_t*>(image->data) +
                                  static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
                for (std::uint32_t x = 0; x < frame.width; ++x, out += 4, row += 4) {
                    out[0] = row[2];
                    out[1] = row[1];
                    out[2] = row[0];
                    // The fourth byte in the X image is only padding, so opaque alpha is written
                    // instead of copying it.
                    out[3] = 255;
                }
            }
            return frame;
        }
        const x11::ChannelMask red(image->red_mask);
        const x11::ChannelMask green(image->green_mask);
        const x11::ChannelMask blue(image->blue_mask);
        for (std::uint32_t y = 0; y < frame.height; ++y) {
            for (std::uint32_t x = 0; x < frame.width; ++x, out += 4) {
                // XGetPixel deals with the image's depth and byte order, leaving the channel masks
                // to pick the colours out of a plain pixel value.
                const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
                out[0] = red.extract(pixel);
                out[1] = green.extract(pixel);
                out[2] = blue.extract(pixel);
                out[3] = 255;
            }
        }
        return frame;
    }

    Display* display_;
    Window root_;
    ConnectionState connection_;
    bool has_monitors_ = false;
    Atom net_client_list_ = None;
    Atom net_wm_pid_ = None;
    Atom net_wm_name_ = None;
    Atom utf8_string_ = None;
    Atom net_wm_state_ = None;
    Atom net_wm_state_hidden_ = None;
    Atom wm_state_ = None;
};

}  // namespace

Result<std::unique_ptr<ScreenCapture>> open_screen_capture() {
    static const bool handlers_installed = [] {
        XSetErrorHandler(&record_x_error);
        XSetIOErrorHandler(&quiet_io_error);
        return true;
    }();
    (void)handlers_installed;
    const char* name = XDisplayName(nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (!name || !*name) return fail(std::string("cannot open the X display: DISPLAY is not set"));
        return fail("cannot open the X display \"" + std::string(name) + "\"");
    }
    return std::make_unique<X11ScreenCapture>(display);
}

}  // namespace lanewatch::platform
