// lanewatch-fake-game-window [--value N] [--title TEXT] [--class TEXT]: an X11 window covering
// the screen that looks enough like the game for the screen reader: the game's title and class,
// a dark HUD and the CS counter showing N. Prints "ready" once the window is shown; runs until
// killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hud.hpp"

namespace {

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
    std::uint32_t value = 57;
    std::string title = "League of Legends (TM) Client";
    std::string klass = "League of Legends";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--value" && i + 1 < argc) {
            value = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (arg == "--class" && i + 1 < argc) {
            klass = argv[++i];
        } else {
            std::fprintf(stderr, "usage: lanewatch-fake-game-window [--value N] [--title TEXT] [--class TEXT]\n");
            return 2;
        }
    }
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
    XStoreName(display, window, title.c_str());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XClassHint hint{const_cast<char*>("league of legends.exe"), klass.data()};
    XSetClassHint(display, window, &hint);
    XSelectInput(display, window, ExposureMask);

    // The frame in the server's pixel format, painted again on every expose.
    const lanewatch::RgbaImage hud = lanewatch::fake_game::render_hud(width, height, value);
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, width, height, 32, 0);
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* px = &hud.pixels[(std::size_t{y} * width + x) * 4];
            XPutPixel(image, static_cast<int>(x), static_cast<int>(y),
                      shift_into(px[0], visual->red_mask) | shift_into(px[1], visual->green_mask) |
                          shift_into(px[2], visual->blue_mask));
        }
    }
    GC gc = XCreateGC(display, window, 0, nullptr);

    // Shown only once the frame is ready, so nobody ever sees a counterless window.
    XMapWindow(display, window);
    bool announced = false;

    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    const int fd = ConnectionNumber(display);
    while (!stop_requested) {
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
        timeval timeout{0, 200000};
        select(fd + 1, &fds, nullptr, nullptr, &timeout);
    }
    XFreeGC(display, gc);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
