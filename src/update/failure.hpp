#pragma once
// How an update run fails, and the message the user reads for each kind of failure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace lanewatch::update {

enum class FailureKind : std::uint8_t {
    Status,            // the server answered with a status outside 200 to 299
    Unreachable,       // no answer: refused, name not resolved, TLS, time-out
    NoAsset,           // the latest release has nothing for this platform
    PermissionDenied,  // writing or swapping the executable was refused
    Other,
};

struct UpdateFailure {
    FailureKind kind = FailureKind::Other;
    std::string detail;  // one line
};

// A path as UTF-8 text for messages (Windows paths are wide).
std::string path_text(const std::filesystem::path& path);

// A file-system failure: permission denied becomes its own kind, everything else Other
// with `what` and the system's text ("cannot create /x/y: No space left on device").
UpdateFailure io_failure(const std::string& what, std::error_code error);

struct MessageContext {
    std::string base_url;                  // the base URL in use
    std::string default_url;               // the built-in default base URL
    std::string target;                    // the platform target ("windows-x86_64")
    std::optional<std::string> exe_path;   // the running executable, when known
};

// The text returned to the entry, which writes it to standard error.
std::string failure_message(const UpdateFailure& failure, const MessageContext& context);

}  // namespace lanewatch::update
