#pragma once
// Screen capture: the desktop's capturable top-level windows, its monitors, and whole-monitor
// frames as 8-bit RGBA in physical pixels. Linux: X11 + XRandR. Windows: EnumWindows (visible,
// not cloaked, not this process), MonitorFromWindow (nearest), EnumDisplayMonitors, GDI.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/error.hpp"
#include "support/image.hpp"

namespace lanewatch::platform {

// Opaque handles; their meaning belongs to the implementation.
struct WindowId { std::uint64_t value = 0; friend bool operator==(const WindowId&, const WindowId&) = default; };
struct MonitorId { std::uint64_t value = 0; friend bool operator==(const MonitorId&, const MonitorId&) = default; };

struct WindowInfo {
    WindowId id;
    std::optional<std::string> title;     // nothing when it cannot be read
    std::optional<std::string> app_name;  // executable's product name / WM_CLASS; nothing when unreadable
    std::optional<bool> minimized;        // nothing when the test fails
};

struct MonitorInfo {
    MonitorId id;
    std::optional<std::string> name;  // nothing when it cannot be read
    std::optional<bool> primary;      // nothing when it cannot be read
};

// Failures are the facility's own error text.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Capturable top-level windows in enumeration order.
    virtual Result<std::vector<WindowInfo>> windows() = 0;
    virtual Result<std::vector<MonitorInfo>> monitors() = 0;
    // The monitor nearest to a window.
    virtual Result<MonitorInfo> monitor_of(WindowId window) = 0;
    // One whole frame of a monitor.
    virtual Result<RgbaImage> capture(MonitorId monitor) = 0;

    // The size capture() would deliver now, in physical pixels. The default takes a whole frame;
    // implementations override it with something cheaper.
    virtual Result<std::pair<std::uint32_t, std::uint32_t>> monitor_size(MonitorId monitor) {
        auto frame = capture(monitor);
        if (!frame) return std::unexpected(std::move(frame.error()));
        return std::pair{frame->width, frame->height};
    }

    // Only a rectangle of the monitor's frame, in frame pixels, clamped to the frame like
    // clamp_area; the pixels equal those of the same rectangle in capture(). The default cuts it
    // out of a whole frame; implementations override it to read just the rectangle.
    virtual Result<RgbaImage> capture_area(MonitorId monitor, std::uint32_t x, std::uint32_t y,
                                                               std::uint32_t width, std::uint32_t height);
};

// A rectangle in frame pixels.
struct Area {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

// The part of a rectangle inside a frame of frame_width x frame_height: the origin is pulled in
// to the frame, then the size is cut at its edges (possibly to nothing).
inline Area clamp_area(Area area, std::uint32_t frame_width, std::uint32_t frame_height) {
    Area out;
    out.x = std::min(area.x, frame_width);
    out.y = std::min(area.y, frame_height);
    out.width = std::min(area.width, frame_width - out.x);
    out.height = std::min(area.height, frame_height - out.y);
    return out;
}

// A copy of a clamped rectangle of an RGBA image.
inline RgbaImage copy_area(const RgbaImage& image, Area area) {
    const Area a = clamp_area(area, image.width, image.height);
    RgbaImage out{a.width, a.height, {}};
    out.pixels.resize(std::size_t{a.width} * a.height * 4);
    for (std::uint32_t row = 0; row < a.height; ++row) {
        const auto* src = image.pixels.data() + (std::size_t{a.y + row} * image.width + a.x) * 4;
        std::copy(src, src + std::size_t{a.width} * 4, out.pixels.data() + std::size_t{row} * a.width * 4);
    }
    return out;
}

inline Result<RgbaImage> ScreenCapture::capture_area(MonitorId monitor, std::uint32_t x,
                                                                         std::uint32_t y, std::uint32_t width,
                                                                         std::uint32_t height) {
    auto frame = capture(monitor);
    if (!frame) return std::unexpected(std::move(frame.error()));
    return copy_area(*frame, Area{x, y, width, height});
}

// The platform's capture facility; an error text when no display can be opened.
Result<std::unique_ptr<ScreenCapture>> open_screen_capture();

}  // namespace lanewatch::platform
