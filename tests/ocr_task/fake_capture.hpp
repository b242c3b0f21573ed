#pragma once
// A scripted screen-capture facility for the monitor choice and the worker.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/screen_capture.hpp"

namespace lanewatch::testing {

struct FakeCapture : platform::ScreenCapture {
    std::expected<std::vector<platform::WindowInfo>, std::string> window_list = std::vector<platform::WindowInfo>{};
    std::expected<std::vector<platform::MonitorInfo>, std::string> monitor_list =
        std::vector<platform::MonitorInfo>{{platform::MonitorId{1}, "DP-1", true}};
    std::map<std::uint64_t, platform::MonitorInfo> monitor_of_window;  // by window id
    // Frames by call number (0, 1, ...); the default is a plain 320 x 180 frame.
    std::function<std::expected<RgbaImage, std::string>(int)> frame;
    std::atomic<int> captures{0};
    std::vector<std::uint64_t> captured_monitors;

    std::expected<std::vector<platform::WindowInfo>, std::string> windows() override { return window_list; }
    std::expected<std::vector<platform::MonitorInfo>, std::string> monitors() override { return monitor_list; }
    std::expected<platform::MonitorInfo, std::string> monitor_of(platform::WindowId window) override {
        auto found = monitor_of_window.find(window.value);
        if (found == monitor_of_window.end()) return std::unexpected(std::string("BadWindow"));
        return found->second;
    }
    std::expected<RgbaImage, std::string> capture(platform::MonitorId monitor) override {
        captured_monitors.push_back(monitor.value);
        const int n = captures++;
        if (frame) return frame(n);
        return plain_frame(320, 180);
    }

    static RgbaImage plain_frame(std::uint32_t width, std::uint32_t height) {
        RgbaImage image{width, height, {}};
        image.pixels.assign(std::size_t{width} * height * 4, 40);
        return image;
    }
};

}  // namespace lanewatch::testing
