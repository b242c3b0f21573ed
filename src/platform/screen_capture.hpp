#pragma once
// Screen capture: the desktop's capturable top-level windows, its monitors, and whole-monitor
// frames as 8-bit RGBA in physical pixels. Linux: X11 + XRandR. Windows: EnumWindows (visible,
// not cloaked, not this process), MonitorFromWindow (nearest), EnumDisplayMonitors, GDI.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ocr/image.hpp"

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
    virtual std::expected<std::vector<WindowInfo>, std::string> windows() = 0;
    virtual std::expected<std::vector<MonitorInfo>, std::string> monitors() = 0;
    // The monitor nearest to a window.
    virtual std::expected<MonitorInfo, std::string> monitor_of(WindowId window) = 0;
    // One whole frame of a monitor.
    virtual std::expected<RgbaImage, std::string> capture(MonitorId monitor) = 0;
};

// The platform's capture facility; an error text when no display can be opened.
std::expected<std::unique_ptr<ScreenCapture>, std::string> open_screen_capture();

}  // namespace lanewatch::platform
