// Drives the real console backend on the terminal it was started on, for the console tests.
//   platform_console_probe write N   enter, write N bytes "x" in frame-sized pieces, restore
//   platform_console_probe fill      enter, fill the terminal's buffer behind the backend's back
//                                    (standard output must be non-blocking), restore
//   platform_console_probe block     install the crash hooks, enter, then write until killed
// Exit status 0 when every step succeeded; 1 with the error on standard error otherwise.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console.hpp"
#include "platform/crash_hooks.hpp"

namespace {

int failed(const lanewatch::Error& e) {
    std::fprintf(stderr, "probe: %s\n", e.message().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "block") {
        if (auto r = lanewatch::platform::install_crash_hooks(); !r) return failed(r.error());
    }
    auto console = lanewatch::platform::make_console_backend();
    if (auto r = console->enter(); !r) return failed(r.error());

    const std::string frame(4096, 'x');
    if (mode == "write") {
        std::size_t left = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 0;
        while (left > 0) {
            const std::size_t n = left < frame.size() ? left : frame.size();
            if (auto r = console->write(std::string_view(frame).substr(0, n)); !r) {
                (void)console->restore();
                return failed(r.error());
            }
            left -= n;
        }
    } else if (mode == "fill") {
        while (::write(STDOUT_FILENO, frame.data(), frame.size()) > 0 || errno == EINTR) {
        }
    } else if (mode == "block") {
        while (console->write(frame)) {
        }
        return 1;
    } else {
        std::fprintf(stderr, "probe: unknown mode\n");
        return 2;
    }
    if (auto r = console->restore(); !r) return failed(r.error());
    return 0;
}
