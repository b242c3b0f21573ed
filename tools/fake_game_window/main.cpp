// lanewatch-fake-game-window [--value N] [--count-up] [--value-file PATH] [--title TEXT]
// [--class TEXT]: an X11 window covering the screen that looks enough like the game for the
// screen reader: the game's title and class, a dark HUD and the CS counter showing N (with
// --count-up, rising by one every second; with --value-file, the number kept in PATH, painted
// again when it changes, for the demo). Prints "ready" once the window is shown; runs until
// killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "hud.hpp"
#include "options.hpp"
#include "value_file.hpp"

namespace {

using lanewatch::fake_game::read_value_file;

volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

unsigned long shift_into(std::uint8_t value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1ul) == 0) ++shift;
    const unsigned long max = mask >> shift;
    return ((static_cast<unsigned long>(value) * max + 127) / 255) << shift;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = lanewatch::fake_game::parse_window_options(argc, argv, true);
    if (!options) {
        std::fputs(options.error().c_str(), stderr);
        return 2;
    }
    std::uint32_t value = options->value;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "lanewatch-fake-game-window: cannot open the X display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const auto width = static_cast<std::uint32_t>(DisplayWidth(display, screen));
    const auto height = static_cast<std::uint32_t>(DisplayHeight(display, screen));
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);

    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0,
                                        BlackPixel(display, screen));
    const std::string& title = options->title;
    XStoreName(display, window, title.c_str());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XClassHint hint{const_cast<char*>("league of legends.exe"), options->klass.data()};
    XSetClassHint(display, window, &hint);
    XSelectInput(display, window, ExposureMask);

    // The frame in the server's pixel format, painted again on every expose.
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, width, height, 32, 0);
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    // Converts rows [y0, y1) of the HUD showing `shown` into the image.
    const auto paint = [&](std::uint32_t shown, std::uint32_t y0, std::uint32_t y1) {
        const lanewatch::RgbaImage hud = lanewatch::fake_game::render_hud(width, height, shown);
        for (std::uint32_t y = y0; y < y1; ++y) {
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* px = &hud.pixels[(std::size_t{y} * width + x) * 4];
                XPutPixel(image, static_cast<int>(x), static_cast<int>(y),
                          shift_into(px[0], visual->red_mask) | shift_into(px[1], visual->green_mask) |
                              shift_into(px[2], visual->blue_mask));
            }
        }
    };
    if (!options->value_file.empty()) value = read_value_file(options->value_file).value_or(0);
    paint(value, 0, height);
    GC gc = XCreateGC(display, window, 0, nullptr);

    // Shown only once the frame is ready, so nobody ever sees a counterless window.
    XMapWindow(display, window);
    bool announced = false;

    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    const int fd = ConnectionNumber(display);
    // The counter sits in the top rows; only those are painted again when it rises.
    const std::uint32_t counter_rows = std::min(height, height / 10 + 8);
    timespec next_step{};
    clock_gettime(CLOCK_MONOTONIC, &next_step);
    next_step.tv_sec += 1;
    while (!stop_requested) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (options->count_up && (now.tv_sec > next_step.tv_sec ||
                                  (now.tv_sec == next_step.tv_sec && now.tv_nsec >= next_step.tv_nsec))) {
            next_step.tv_sec += 1;
            value = (value + 1) % 1000;
            paint(value, 0, counter_rows);
            XPutImage(display, window, gc, image, 0, 0, 0, 0, width, counter_rows);
        }
        if (!options->value_file.empty()) {
            if (auto kept = read_value_file(options->value_file); kept && *kept != value) {
                value = *kept;
                paint(value, 0, counter_rows);
                XPutImage(display, window, gc, image, 0, 0, 0, 0, width, counter_rows);
            }
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.count == 0)
                XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
        }
        XSync(display, False);
        if (!announced) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval timeout{0, options->count_up ? 20000 : 200000};
        select(fd + 1, &fds, nullptr, nullptr, &timeout);
    }
    XFreeGC(display, gc);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
