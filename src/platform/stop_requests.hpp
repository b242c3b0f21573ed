#pragma once
// The system asking the program to end, as a request the event loop sees instead of an end
// without warning: the terminal closed (SIGHUP) or SIGTERM on POSIX; on Windows the console
// window closed, the user logging off or the system shutting down. The program then keeps
// what must not be lost (the unfinished match) and says so with done().
//
// Windows ends the process once its handler returns and gives it about 5 s: the handler
// waits for done() that long at most, so whatever runs after done() may be cut short.
// A second SIGTERM ends the process as it did before (the crash hooks restore the console);
// SIGHUP, which a closed terminal sends more than once, stays a request. A signal the parent
// set to be ignored stays ignored.

#include <cstdint>

namespace lanewatch::platform {

enum class StopReason : std::uint8_t { None, Hangup, Terminate, ConsoleClosed, LogOff, ShutDown };

// "the terminal was closed", "SIGTERM", "the console window was closed", ...
const char* stop_reason_text(StopReason reason);

// Catches the requests while it lives; one at a time in the process.
class StopRequests {
public:
    StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;
    ~StopRequests();  // done(), then the handlers of before

    // None until the system asked; safe from any thread.
    static StopReason requested();

    // What had to be kept is kept: a waiting Windows handler lets the process end.
    void done();
};

}  // namespace lanewatch::platform
