#pragma once
// A scripted screen-capture facility for the monitor choice and the worker.

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen_capture.hpp"

namespace lanewatch::testing {

struct FakeCapture : platform::ScreenCapture {
    Result<std::vector<platform::WindowInfo>> window_list = std::vector<platform::WindowInfo>{};
    Result<std::vector<platform::MonitorInfo>> monitor_list =
        std::vector<platform::MonitorInfo>{{platform::MonitorId{1}, "DP-1", true}};
    std::map<std::uint64_t, platform::MonitorInfo> monitor_of_window;  // by window id
    // Frames by number (0, 1, ...); the default is a plain 320 x 180 frame. A whole capture takes
    // the next frame; so does a size query, whose frame the following area captures cut from.
    std::function<Result<RgbaImage>(int)> frame;
    std::atomic<int> captures{0};
    std::atomic<int> whole_captures{0};
    std::atomic<int> area_captures{0};
    std::vector<std::uint64_t> captured_monitors;

    Result<std::vector<platform::WindowInfo>> windows() override { return window_list; }
    Result<std::vector<platform::MonitorInfo>> monitors() override { return monitor_list; }
    Result<platform::MonitorInfo> monitor_of(platform::WindowId window) override {
        auto found = monitor_of_window.find(window.value);
        if (found == monitor_of_window.end()) return fail(std::string("BadWindow"));
        return found->second;
    }
    Result<RgbaImage> capture(platform::MonitorId monitor) override {
        ++whole_captures;
        return next_frame(monitor);
    }
    Result<std::pair<std::uint32_t, std::uint32_t>> monitor_size(
        platform::MonitorId monitor) override {
        auto next = next_frame(monitor);
        if (!next) return std::unexpected(std::move(next.error()));
        sized_ = std::move(*next);
        return std::pair{sized_->width, sized_->height};
    }
    Result<RgbaImage> capture_area(platform::MonitorId, std::uint32_t x, std::uint32_t y,
                                                       std::uint32_t width, std::uint32_t height) override {
        ++area_captures;
        if (!sized_) return fail(std::string("no frame size was asked for"));
        return platform::copy_area(*sized_, {x, y, width, height});
    }

    static RgbaImage plain_frame(std::uint32_t width, std::uint32_t height) {
        RgbaImage image{width, height, {}};
        image.pixels.assign(std::size_t{width} * height * 4, 40);
        return image;
    }
    // Every byte differs from its neighbours, so any shift or mix-up of pixels shows.
    static RgbaImage patterned_frame(std::uint32_t width, std::uint32_t height, std::uint32_t seed = 0) {
        RgbaImage image{width, height, {}};
        image.pixels.resize(std::size_t{width} * height * 4);
        // The index divided by 4 and by the width is the row. At width 320 with seed 0, byte 1280
        // opens row 1 and gets (47360 + 11) % 251 = 183. A zero width leaves no pixels, so the
        // loop never divides by it.
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<std::uint8_t>((i * 37 + (i / 4 / width) * 11 + seed * 101) % 251);
        return image;
    }

private:
    Result<RgbaImage> next_frame(platform::MonitorId monitor) {
        captured_monitors.push_back(monitor.value);
        const int n = captures++;
        if (frame) return frame(n);
        return plain_frame(320, 180);
    }
    std::optional<RgbaImage> sized_;
};

}  // namespace lanewatch::testing
