#pragma once
// What each screen-capture body keeps of a monitor: the report the interface gives, and where
// the monitor lies on the desktop, in the system's own rectangle.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen_capture.hpp"

namespace lanewatch::platform {

template <class Rect>
struct MonitorArea {
    MonitorInfo info;
    Rect rect{};
};

template <class Rect>
using MonitorAreas = Result<std::vector<MonitorArea<Rect>>>;

// ScreenCapture::monitors() from the body's list of monitors: their reports in the same order.
template <class Rect>
Result<std::vector<MonitorInfo>> monitor_infos(MonitorAreas<Rect> areas) {
    if (!areas) return std::unexpected(std::move(areas.error()));
    std::vector<MonitorInfo> out;
    out.reserve(areas->size());
    for (auto& area : *areas) out.push_back(std::move(area.info));
    return out;
}

}  // namespace lanewatch::platform
