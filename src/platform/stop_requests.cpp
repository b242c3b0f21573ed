/*
 * Maps each stop reason to a string literal, which the caller must not free.
 */
#include "platform/stop_requests.hpp"

namespace lanewatch::platform {

const char* stop_reason_text(StopReason reason) {
    switch (reason) {
        case StopReason::None: return "no request";
        case StopReason::Hangup: return "the terminal was closed";
        case StopReason::Terminate: return "SIGTERM";
        case StopReason::ConsoleClosed: return "the console window was closed";
        case StopReason::LogOff: return "the user is logging off";
        case StopReason::ShutDown: return "the system is shutting down";
    }
    // Reached only when the value matches no enumerator, such as one cast from an integer.
    return "no request";
}

}  // namespace lanewatch::platform
