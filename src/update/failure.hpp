#pragma once
// How an update run fails, and the message the user reads for each kind of failure. The
// failures are Errors; the kinds below ride in them, and one without a kind is Other.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "support/error.hpp"

namespace lanewatch::update {

enum class FailureKind : std::uint8_t {
    Status,            // the server answered with a status outside 200 to 299
    Unreachable,       // no answer: refused, name not resolved, TLS, time-out
    NoAsset,           // the latest release has nothing for this platform
    PermissionDenied,  // writing or swapping the executable was refused
    Other,
};

// The failure's kind: Other when none was given.
FailureKind failure_kind(const Error& failure);

// A path as UTF-8 text for messages (Windows paths are wide).
std::string path_text(const std::filesystem::path& path);

// A file-system failure, named here: the platform's file calls give the system's text alone,
// and `what` says which file ("cannot create /x/y"). Permission denied becomes its own kind,
// everything else Other with the system's text ("cannot create /x/y: No space left on device").
Error io_failure(const std::string& what, const Error& error,
                 std::source_location where = std::source_location::current());

struct MessageContext {
    std::string base_url;                  // the base URL in use
    std::string default_url;               // the built-in default base URL
    std::string target;                    // the platform target ("windows-x86_64")
    std::optional<std::string> exe_path;   // the running executable, when known
};

// The text returned to the entry, which writes it to standard error. The failure's message
// is one line.
std::string failure_message(const Error& failure, const MessageContext& context);

}  // namespace lanewatch::update
