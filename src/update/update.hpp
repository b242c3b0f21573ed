#pragma once
// Self-update from the release server: the interactive --update run and the silent
// start-up check. Both read the same release list and apply the same release rules.

#include <chrono>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "support/error.hpp"
#include "update/release.hpp"
#include "update/signature.hpp"

namespace lanewatch {

inline constexpr const char* CURRENT_VERSION = "1.3.3";

namespace update {

// This build's file names in a release: "windows-x86_64" / "lanewatch.exe" on Windows,
// "linux-x86_64" / "lanewatch" on Linux (a Linux build must never install a Windows
// program over itself).
PlatformTarget this_platform();

// Everything a run depends on, so tests can point it at a loopback server and a copy of
// the program. `defaults()` is what the program itself uses.
struct UpdateConfig {
    std::string base_url;
    std::string default_url;
    PlatformTarget platform;
    std::string current_version = CURRENT_VERSION;
    std::optional<std::filesystem::path> exe_path;  // nothing: the running executable
    std::string ca_file;                            // extra trusted certificates (tests)
    // The keys a release must be signed with (this build's embedded ones); none: releases are
    // taken unsigned, as far as their checksums vouch for them.
    std::vector<PublicKey> trusted_keys;
    // The release's file, and what an archive may unpack to in all.
    std::uint64_t max_download_bytes = 256u * 1024u * 1024u;
    // The new program must answer --version within this before it is swapped in (a slow
    // first start under a virus scanner or wine takes seconds).
    std::chrono::milliseconds version_check_limit{20000};
    // The start-up check: pages followed at most, and the time the whole check may take.
    int max_pages = 20;
    std::chrono::seconds check_deadline{60};

    static UpdateConfig defaults();
};

// The --update run, writing its progress to `out` and reading the answer to its prompt from
// `in`; `terminal` chooses the redrawn progress bar. On success the outcome line has been
// written; on failure the error's message is the text for standard error.
Result<void> install_latest_release(const UpdateConfig& config, std::istream& in, std::ostream& out, bool terminal);

// The start-up check: the version (without "v") of a newer release that has a file for
// this platform, or nothing, also on any failure.
std::optional<std::string> check_latest_release(const UpdateConfig& config);

// Removes what an earlier update left next to `exe`: the moved-aside old program (once it
// no longer runs; only where a swap makes one, Windows) and the downloads and unpacked
// files of runs that ended, at once, however they ended; a live run's files are held and
// stay. Links are never followed or removed. Quiet; best effort.
void remove_update_leftovers(const std::filesystem::path& exe);

// The names those files get next to the executable. Each run's download and unpacked file
// are "<exe>.download-<hex>" and "<exe>.new-<hex>", made for that run alone; these are the
// stems (an older version used them as they stand). The moved-aside program is "….old",
// or "….old.1" to "….old.9" while an older one still runs and cannot be removed (Windows).
std::string download_stem(const std::filesystem::path& exe);
std::string unpacked_stem(const std::filesystem::path& exe);
std::filesystem::path aside_path(const std::filesystem::path& exe, int attempt = 0);
// The first aside name that is free or can be freed; the last one when none can.
std::filesystem::path free_aside_path(const std::filesystem::path& exe);
inline constexpr int ASIDE_ATTEMPTS = 10;

}  // namespace update

// The program's own entry points, on standard input and output with the default config.
Result<void> install_latest_release();
std::optional<std::string> check_latest_release();
// At start: remove_update_leftovers for the running executable, when it is known.
void remove_update_leftovers();

}  // namespace lanewatch
