/*
 * Finds the monitor to capture and fetches frames, sizes or a grayscale region from it.
 * resolve_monitor ranks the open windows by app name and title and yields a monitor id, which the
 * caller passes to the capture functions. Nothing is remembered between calls, so a game window
 * moved to another monitor is noticed only when resolve_monitor runs again. Facility errors come
 * back with a prefix naming the step that failed.
 */
#include "ocr_task/monitor.hpp"

#include <optional>

namespace lanewatch {
namespace {

// Both patterns must stay lower case, since they are searched for in text that has been through
// ascii_lower.
constexpr std::string_view game_name = "league of legends";
constexpr std::string_view client_marker = "(tm) client";

std::string name_or_unknown(const std::optional<std::string>& name) { return name ? *name : "unknown"; }

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // An explicit range instead of std::tolower keeps the result independent of the locale and
        // leaves bytes of multi-byte characters alone.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

Result<MonitorChoice> resolve_monitor(platform::ScreenCapture& capture) {
    auto windows = capture.windows();
    if (!windows) return fail("Failed to list windows: " + windows.error().message());
    {
        std::optional<platform::WindowId> best;
        // One worse than the weakest match, so the first matching window is taken whatever its
        // score.
        int best_score = 2;
        for (const auto& window : *windows) {
            // A window whose minimized state is unknown stays a candidate.
            if (window.minimized.value_or(false)) continue;
            const std::string app = ascii_lower(window.app_name.value_or(""));
            const std::string title = ascii_lower(window.title.value_or(""));
            if (app.find(game_name) == std::string::npos && title.find(game_name) == std::string::npos) continue;
            const int score = title.find(client_marker) != std::string::npos ? 0 : 1;
            // Strictly less keeps the earlier window on a tie. With titles "League of Legends"
            // (score 1) and then "League of Legends (TM) Client" (score 0), the second replaces
            // the first; another client window after that changes nothing.
            if (score < best_score) {
                best = window.id;
                best_score = score;
            }
        }
        // A window that vanished since the listing has no monitor: fall back as if it was never there.
        if (best) {
            if (auto monitor = capture.monitor_of(*best)) {
                return MonitorChoice{name_or_unknown(monitor->name) + " (League window)", monitor->id};
            }
        }
    }

    auto monitors = capture.monitors();
    if (!monitors) return fail("Failed to list monitors: " + monitors.error().message());
    if (monitors->empty()) return fail(std::string("No monitors found"));
    // Stands when no monitor reports itself as primary; an unknown primary flag counts as not
    // primary. The pointer refers into the local list, which is not changed afterwards.
    const platform::MonitorInfo* chosen = &monitors->front();
    for (const auto& monitor : *monitors) {
        if (monitor.primary.value_or(false)) {
            chosen = &monitor;
            break;
        }
    }
    return MonitorChoice{name_or_unknown(chosen->name) + " (primary; League window not found)", chosen->id};
}

Result<RgbaImage> capture_monitor(platform::ScreenCapture& capture,
                                                      platform::MonitorId monitor) {
    auto frame = capture.capture(monitor);
    if (!frame) return fail("Screen capture failed: " + frame.error().message());
    return std::move(*frame);
}

Result<std::pair<std::uint32_t, std::uint32_t>> monitor_frame_size(platform::ScreenCapture& capture,
                                                                                       platform::MonitorId monitor) {
    auto size = capture.monitor_size(monitor);
    if (!size) return fail("Screen capture failed: " + size.error().message());
    return *size;
}

Result<GrayImage> capture_region_gray(platform::ScreenCapture& capture, platform::MonitorId monitor,
                                                          const CsRegion& region) {
    auto area = capture.capture_area(monitor, region.x, region.y, region.width, region.height);
    if (!area) return fail("Screen capture failed: " + area.error().message());
    // The area is the region already clamped to the frame; its origin is the region's.
    return crop_region_gray(*area, CsRegion{0, 0, region.width, region.height});
}

}  // namespace lanewatch
