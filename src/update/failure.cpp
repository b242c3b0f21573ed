/*
 * Sorts the errors of an update run into kinds and turns each kind into the text the user reads.
 * io_failure sets the permission kind when a file error is built; failure_message later reads the
 * kind back, adds advice to the error's own line or replaces it, and fills in URLs, target and
 * path from the context.
 */
#include "update/failure.hpp"

#include <fmt/format.h>

#include "platform/file_paths.hpp"
#include "platform/self_exe.hpp"

namespace lanewatch::update {

// Never throws, also for a Windows name with a lone surrogate.
std::string path_text(const std::filesystem::path& path) { return platform::path_display(path); }

FailureKind failure_kind(const Error& failure) { return failure.kind<FailureKind>().value_or(FailureKind::Other); }

// `where` defaults to the caller's position and is passed on, so the error points at the failed
// step. "cannot create /x/y" becomes "cannot create /x/y: permission denied" when access is
// refused.
Error io_failure(const std::string& what, const Error& error, std::source_location where) {
    if (error.is(platform::FileFailure::PermissionDenied)) {
        return Error(fmt::format("{}: permission denied", what), where).of_kind(FailureKind::PermissionDenied);
    }
    return Error(fmt::format("{}: {}", what, error.message()), where);
}

std::string failure_message(const Error& failure, const MessageContext& context) {
    switch (failure_kind(failure)) {
        case FailureKind::Status:
            return fmt::format(
                "The update server at {} returned an error: {}\n"
                "That usually means the release index is missing rather than the server being down, so waiting "
                "is unlikely to help.\n"
                "Your installed copy is unaffected — download manually from {}.",
                context.base_url, failure.message(), context.default_url);
        case FailureKind::Unreachable:
            return fmt::format(
                "Could not reach the update server at {}: {}\n"
                "Releases are self-hosted, so this is usually a temporary outage rather than a problem with your "
                "install.\n"
                "Nothing is wrong with the copy you have — try again later, or download manually from {}.",
                context.base_url, failure.message(), context.default_url);
        case FailureKind::NoAsset:
            return fmt::format(
                "The latest release has no asset for this platform ({}).\n"
                "It may still be building — try again in a few minutes.",
                context.target);
        case FailureKind::PermissionDenied:
            // Built from the context alone: the failure's own line is not used, and the fallback
            // words stand in when the executable's path is unknown.
            return fmt::format(
                "Cannot replace {}: permission denied.\n"
                "Re-run with elevated privileges, or move lanewatch somewhere you own.",
                context.exe_path.value_or("the current executable"));
        case FailureKind::Other:
            // Leaves the switch, so an error without a kind is shown in its own words.
            break;
    }
    return failure.message();
}

}  // namespace lanewatch::update
