/*
 * Sorts errors into failure kinds and words them for the user. io_failure classifies a failed file
 * operation where it happens, and its caller passes the result up unchanged or adjusts it.
 * failure_message then turns the kind, the detail and the context into the final text.
 */
#include "update/failure.hpp"

#include <fmt/format.h>

#include "platform/file_paths.hpp"

namespace lanewatch::update {

// Never throws, also for a Windows name with a lone surrogate.
std::string path_text(const std::filesystem::path& path) { return platform::path_display(path); }

// `what` should be a phrase that reads well before a colon, such as "cannot write /x/y".
UpdateFailure io_failure(const std::string& what, std::error_code error) {
    // Comparing with std::errc goes through the error category, so a Windows access-denied code
    // matches permission_denied as a POSIX EACCES does.
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system) {
        return {FailureKind::PermissionDenied, fmt::format("{}: permission denied", what)};
    }
    return {FailureKind::Other, fmt::format("{}: {}", what, error.message())};
}

std::string failure_message(const UpdateFailure& failure, const MessageContext& context) {
    switch (failure.kind) {
        case FailureKind::Status:
            return fmt::format(
                "The update server at {} returned an error: {}\n"
                "That usually means the release index is missing rather than the server being down, so waiting "
                "is unlikely to help.\n"
                "Your installed copy is unaffected — download manually from {}.",
                context.base_url, failure.detail, context.default_url);
        case FailureKind::Unreachable:
            return fmt::format(
                "Could not reach the update server at {}: {}\n"
                "Releases are self-hosted, so this is usually a temporary outage rather than a problem with your "
                "install.\n"
                "Nothing is wrong with the copy you have — try again later, or download manually from {}.",
                context.base_url, failure.detail, context.default_url);
        case FailureKind::NoAsset:
            return fmt::format(
                "The latest release has no asset for this platform ({}).\n"
                "It may still be building — try again in a few minutes.",
                context.target);
        // The detail is not shown for this kind, so the path has to come from the context; with no
        // path known, a general phrase stands in.
        case FailureKind::PermissionDenied:
            return fmt::format(
                "Cannot replace {}: permission denied.\n"
                "Re-run with elevated privileges, or move lanewatch somewhere you own.",
                context.exe_path.value_or("the current executable"));
        // Other has no frame of its own: its detail must already be a complete message.
        case FailureKind::Other:
            break;
    }
    return failure.detail;
}

}  // namespace lanewatch::update
