#pragma once
// Which monitor the OCR worker captures: the one showing the game window, else the primary.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "ocr/pipeline.hpp"
#include "platform/screen_capture.hpp"
#include "support/image.hpp"

namespace lanewatch {

struct MonitorChoice {
    std::string label;            // for diagnostics: "<name> (League window)" or "<name> (primary; ...)"
    platform::MonitorId monitor;  // what the capture is given
};

// The monitor nearest to the best game window (a "(tm) client" title beats a mere match of
// "league of legends"; the first enumerated wins ties), else the first primary monitor, else the
// first monitor. Errors: "Failed to list windows: <facility error>",
// "Failed to list monitors: <facility error>", "No monitors found".
Result<MonitorChoice> resolve_monitor(platform::ScreenCapture& capture);

// ASCII lower case; other bytes (UTF-8 sequences included) stay as they are.
std::string ascii_lower(std::string_view text);

// One whole frame of the monitor; "Screen capture failed: <facility error>" on failure.
Result<RgbaImage> capture_monitor(platform::ScreenCapture& capture,
                                                      platform::MonitorId monitor);

// The size capture_monitor would deliver now, without taking a frame; errors as capture_monitor.
Result<std::pair<std::uint32_t, std::uint32_t>> monitor_frame_size(platform::ScreenCapture& capture,
                                                                                       platform::MonitorId monitor);

// Only the region of the monitor's frame, as grayscale: the same pixels as crop_region_gray of
// a whole frame, for the cost of reading the region alone. Errors as capture_monitor.
Result<GrayImage> capture_region_gray(platform::ScreenCapture& capture, platform::MonitorId monitor,
                                                          const CsRegion& region);

}  // namespace lanewatch
