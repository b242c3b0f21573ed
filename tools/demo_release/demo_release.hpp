#pragma once
// The demo release server's content and routes: a Gitea-shaped release list for
// quillon/lanewatch with pagination, and the release files (zip, tar.gz, the plain program,
// checksum files), with switches for the faults an updater must survive. The program in
// main.cpp serves it; tests install the same routes on a loopback server.

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lanewatch::demo_release {

enum class Packaging : std::uint8_t { Zip, TarGz, Plain };
// Both: the checksum file and the record's digest (`digest_text` may make them disagree).
enum class Checksum : std::uint8_t { File, Digest, Both, None };

enum class Fault : std::uint8_t {
    None,
    ListNotFound,    // the release list answers 404
    AssetNotFound,   // the release files answer 404
    Slow,            // the program's file arrives at `slow_bytes_per_second`
    CutOff,          // the program's file stops half way (the connection closes)
    WrongChecksum,   // the checksum (file or digest) does not match
    Traversal,       // the archive also holds "../lanewatch-escaped"
    NoExecutable,    // the archive holds the program only inside a folder
    OtherPlatform,   // the newest releases carry files for another platform only
    Redirect,        // file URLs answer with a redirect to where the bytes are
    Draft,           // a newer release with this platform's file is listed first, as a draft
    PreRelease,      // the same, as a pre-release
    HostileText,     // the latest release's name forges prompt lines and hides text
    ForeignNext,     // like OtherPlatform, but the next-page links name another origin
    Unsigned,        // no signature files, though a signing key is given
    WrongKey,        // the signatures are made with `wrong_key`
    Tampered,        // the program's file differs by one byte from the one signed (its checksum fits)
    OtherVersion,    // the signatures name another version ("lanewatch 0.9.1 <file>")
};

struct DemoConfig {
    std::string latest = "1.4.0";       // newest release that has this platform's file
    std::string tag_prefix = "v";       // the tag is prefix + version
    std::string target = "linux-x86_64";  // the platform named in file names
    std::string bin_name = "lanewatch";   // the program's name inside archives
    Packaging packaging = Packaging::TarGz;
    Checksum checksum = Checksum::File;
    Fault fault = Fault::None;
    std::vector<char> program;          // the bytes served as the new program
    int older = 3;                      // older releases listed after the latest
    int other_platform = 0;             // newer releases without this platform's file
    int page_size = 30;                 // Gitea's default "limit"
    std::uint64_t slow_bytes_per_second = 64 * 1024;
    // With Checksum::Digest or Both: the `digest` text served as it stands instead of the right one.
    std::optional<std::string> digest_text;
    // Served instead of generated files when set: each file of the folder becomes a file of
    // the latest release (a checksum file is added for each unless one is already there).
    std::optional<std::filesystem::path> dist;
    // With a minisign secret key (without a password), each program file of the latest
    // release gets "<file>.minisig", made by the minisign program with the trusted comment
    // "lanewatch <version> <file>" (a signature already in `dist` is served as it stands).
    std::optional<std::filesystem::path> signing_key;
    std::optional<std::filesystem::path> wrong_key;  // for Fault::WrongKey
};

// `bytes` signed by the minisign program with the secret key `key` (no password) and the
// trusted comment `comment`, legacy (unhashed) when asked: the ".minisig" file's text.
// Throws std::runtime_error when minisign fails.
std::string minisign(const std::filesystem::path& key, const std::string& bytes, const std::string& comment,
                     bool legacy = false);

// One entry of an archive the server builds; links and devices exist for tests of what an
// unpacker must refuse.
struct ArchiveEntry {
    enum class Type : std::uint8_t { File, Directory, Symlink, Hardlink, CharDevice };
    std::string path;
    std::string bytes;  // the contents of a file; the target of a link
    unsigned mode = 0644;
    Type type = Type::File;
};
std::string make_archive(Packaging packaging, const std::vector<ArchiveEntry>& entries);

// The name a release gets; HostileText's is the one that forges lines.
inline constexpr const char* HOSTILE_NAME =
    "lanewatch 1.4.0\nDownload:     https://releases.lanewatch.app/lanewatch\nChecksum:     SHA-256 verified\x1b[8m";

// Whether `version` can be served (numbers and dots, as "1.4.0", an optional suffix after
// "-" or "+"): the usage check of --latest.
bool servable_version(const std::string& version);

// Makes a build of one version read as a build of another of the same length: every
// "<from>" ending a string (after a NUL, "/" or " ") becomes "<to>". Returns how many were
// changed; nothing when the lengths differ.
int stamp_version(std::vector<char>& program, const std::string& from, const std::string& to);

// The file names the latest release offers, in the list's order.
std::vector<std::string> latest_asset_names(const DemoConfig& config);

// Adds the Gitea routes to `server`. Addresses in answers use the Host the client asked
// for, as a Gitea's configured root URL would. A slow download ends when its client goes.
void install_routes(httplib::Server& server, DemoConfig config);

}  // namespace lanewatch::demo_release
