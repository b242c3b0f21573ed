/*
 * Replaces the running executable with the newest release once the user has agreed. The entry
 * function settles which executable is meant and turns away copies owned by a package manager;
 * Run::go then leads from the release list through the question, the checksum and signature files,
 * the download and the unpacking to a trial run and the swap. A step that fails returns at once,
 * and the swap comes last, so new checks belong ahead of it. Errors travel up with their kind, and
 * the entry function turns them into the final text in one place.
 */
#include <array>
#include <iostream>
#include <optional>

#include <fmt/format.h>

#include "platform/run_program.hpp"
#include "platform/self_exe.hpp"
#include "platform/sha256.hpp"
#include "support/http_download.hpp"
#include "support/text.hpp"
#include "update/archive.hpp"
#include "update/exe_check.hpp"
#include "update/package_manager.hpp"
#include "update/progress.hpp"
#include "update/release_server.hpp"
#include "update/signature.hpp"
#include "update/update.hpp"
#include "update/version.hpp"

namespace lanewatch::update {
namespace {

using Failed = std::unexpected<Error>;

// The default argument is evaluated at the call, so the error carries the position of the check
// that failed and not of this helper. The error has no kind, so failure_message passes its text
// through unchanged.
Error other(std::string detail, std::source_location where = std::source_location::current()) {
    return Error(std::move(detail), where);
}

// Text the server chose, as it may be shown: on one line, without control characters.
std::string shown(std::string_view text) { return printable_line(text); }

// The limit is a parameter because the callers differ: 64 KiB for a checksum file, 8 KiB for a
// signature, the configured maximum for the asset itself.
DownloadOptions download_options(const UpdateConfig& config, std::uint64_t max_bytes) {
    DownloadOptions options;
    options.ca_file = config.ca_file;
    options.max_bytes = max_bytes;
    return options;
}

bool is_https(std::string_view url) { return url.size() >= 8 && ascii_iequals(url.substr(0, 8), "https://"); }

// A release list read over https vouches for its files only when they come over https too.
bool secure_enough(std::string_view file_url, std::string_view list_url) { return !is_https(list_url) || is_https(file_url); }

// A small file of the release (a checksum or a signature), whole, at most `max_bytes`.
Result<std::string> fetch_text(const UpdateConfig& config, const Asset& file, std::uint64_t max_bytes) {
    // Collected in memory, which is acceptable only because `max_bytes` keeps these files small.
    std::string text;
    auto got = http_download(file.browser_download_url, {"Accept: application/octet-stream"},
                             download_options(config, max_bytes), [&](std::string_view bytes) {
                                 text.append(bytes);
                                 return true;
                             });
    if (!got) return Failed(transport_failure(got.error(), fmt::format("The download of {}", shown(file.name))));
    // An error status is still an answer, so `text` may hold an error page at this point; the
    // status has to be judged before the text is used.
    if (got->status < 200 || got->status > 299) {
        return fail(FailureKind::Status, fmt::format("HTTP status {} for {}", got->status, shown(file.browser_download_url)));
    }
    return text;
}

// Where the expected SHA-256 of the asset comes from, when the release offers one.
struct ChecksumSource {
    // Empty when the record carries no digest.
    std::optional<std::string> digest;  // from the asset record
    // Not owned: the release it was found in must outlive this struct.
    const Asset* file = nullptr;        // the "<asset>.sha256" file
    // Printed in the summary before anything is fetched, so it names where the checksum will come
    // from and not whether it matched.
    std::string describe() const {
        if (file != nullptr && digest) return fmt::format("SHA-256 from {} and the release record", shown(file->name));
        if (file != nullptr) return fmt::format("SHA-256 from {}", shown(file->name));
        if (digest) return "SHA-256 from the release record";
        return "none offered by the release";
    }
};

// Success with an empty optional means that the release offers no checksum, which is not a failure
// here; the caller decides whether the download can do without one. A checksum file that exists
// but cannot be fetched or parsed is a failure, even when the record has a digest to fall back on.
Result<std::optional<std::string>> expected_sha256(const UpdateConfig& config, const ChecksumSource& source,
                                                   const Asset& asset) {
    if (source.file == nullptr) return source.digest;
    auto text = fetch_text(config, *source.file, 64u * 1024u);
    if (!text) return Failed(text.error());
    auto hex = parse_sha256_file(*text, asset.name);
    if (!hex) return Failed(other(shown(hex.error().message())));
    // Two sources that disagree mean one of them was changed: neither can be believed.
    if (source.digest && *source.digest != *hex) {
        return Failed(other(fmt::format("The release record gives {} the SHA-256 {}, but {} says {}; nothing was changed.",
                                        shown(asset.name), *source.digest, shown(source.file->name), *hex)));
    }
    // When both sources exist they are equal by now, so returning the file's value loses nothing.
    return std::optional<std::string>(std::move(*hex));
}

// The words a signed release's trusted comment must be, exactly.
std::string signed_as(const std::string& version, const Asset& asset) {
    // For version 1.4.0 and an asset named tool.zip this gives "lanewatch 1.4.0 tool.zip". Version
    // and name are both in it, so a genuine signature for an older release or another platform's
    // file does not fit. The name goes in raw, not through shown(), because the text is compared
    // and not displayed.
    return fmt::format("lanewatch {} {}", version, asset.name);
}

// `where` is handed on explicitly; other() would otherwise record this function instead of the
// check that refused.
Error signature_refused(const Asset& signature, const Asset& asset, const Error& refusal,
                        std::source_location where = std::source_location::current()) {
    return other(fmt::format("The signature {} does not vouch for {}: {}; nothing was changed.", shown(signature.name),
                             shown(asset.name), refusal.message()),
                 where);
}

// A minisign signature is two comments and two base64 lines: a few hundred bytes.
inline constexpr std::uint64_t MAX_SIGNATURE_BYTES = 8u * 1024u;

// Enter alone means yes, as the capital Y promises. Apart from that only "y" or "Y" counts, with
// surrounding space trimmed: " y " agrees, while "yes" declines.
Result<bool> confirm(std::istream& in, std::ostream& out, bool terminal) {
    out << "Do you want to continue? [Y/n] " << std::flush;
    std::string answer;
    // getline fails only when it extracts nothing, so a last line "y" without a line end still
    // counts as an answer.
    const bool answered = static_cast<bool>(std::getline(in, answer));
    // A terminal echoes the answer and its Enter; piped input leaves the line open.
    if (!answered || !terminal) out << '\n';
    if (!answered) return false;  // no answer at all is no consent
    const std::string_view a = trim(answer);
    return a.empty() || a == "y" || a == "Y";
}

// The program's answer to --version: its first line, without the line end.
std::string first_line(std::string_view output) {
    // Without a line end `end` is npos, and substr then takes the whole output. "lanewatch
    // 1.4.0\r\n" is cut to "lanewatch 1.4.0".
    const auto end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return std::string(line);
}

// The state of one run. The configuration and the streams are references and must outlive it.
// `exe` may be empty at the start: go() tests it once, and create, download and try_program
// dereference it without a test, so they may be called only after that point.
struct Run {
    const UpdateConfig& config;
    std::istream& in;
    std::ostream& out;
    bool terminal;
    std::optional<std::filesystem::path> exe;

    Result<void> go() {
        const PlatformTarget& platform = config.platform;
        out << "Update target: " << platform.target << '\n';
        out << "Current version: v" << config.current_version << '\n' << std::flush;
        // Only a note, the run goes on: with a plain http list secure_enough lets every file URL
        // pass.
        if (!is_https(config.base_url)) {
            out << "Note: the release server " << shown(config.base_url)
                << " is not reached over https: what it sends, checksums included, is not protected on the way.\n";
        }

        auto client = HttpClient::create(list_options(config.ca_file));
        if (!client) return Failed(other(client.error().message()));
        const std::string list_url = releases_url(config.base_url);
        // The choice is made from this one page; unlike check_latest_release, this run does not
        // follow the link to the next one.
        auto page = fetch_release_page(*client, list_url);
        if (!page) return Failed(page.error());
        if (page->releases.empty()) {
            return Failed(other(fmt::format("The release server lists no releases at {}.", shown(list_url))));
        }
        const bool signed_only = !config.trusted_keys.empty();
        // Newest, where the background check asks for NewestInstallable: here a release without a
        // file for this platform may be picked, so `asset` can be null below. The release, asset
        // and signature are used through `picked` until the end of the run, so `page` must stay
        // alive and unchanged.
        const auto picked = pick_release(page->releases, {config.current_version, platform, signed_only}, ReleasePick::Newest);
        if (!picked) {
            return Failed(other(fmt::format("The release server lists only drafts and pre-releases at {}.", shown(list_url))));
        }
        const Release& latest = *picked->release;
        auto newer = is_newer(latest.version, config.current_version);
        if (!newer) {
            return Failed(other(fmt::format("The latest release's tag \"{}\" is not a version: {}.", shown(latest.tag_name),
                                            shown(newer.error().message()))));
        }
        // A valid semantic version holds no control characters.
        out << "Latest release: v" << latest.version << '\n';
        // An equal or older release ends the run as a success, so a server that lists only older
        // versions cannot cause a downgrade.
        if (!*newer) {
            out << "Already on the latest version (v" << config.current_version << ").\n" << std::flush;
            return {};
        }

        const Asset* asset = picked->asset;
        // Asked only once the release is known to be newer, so a missing file does not matter to a
        // user who is up to date. The kind selects the "may still be building" text, which
        // replaces the detail given here.
        if (asset == nullptr) {
            return fail(FailureKind::NoAsset,
                        fmt::format("No asset found for {} in release {}", platform.target, shown(latest.tag_name)));
        }
        // Tested this late so that "Already on the latest version" can be answered without knowing
        // the path.
        if (!exe) return Failed(other("The path of the running executable cannot be determined."));
        // A digest in an unknown form is refused rather than treated as absent, which would let
        // the file through with one check fewer than the release meant to offer.
        if (asset->bad_digest) {
            return Failed(other(fmt::format("The release gives {} the digest \"{}\", which is not a SHA-256 "
                                            "(sha256: and 64 hex digits): it cannot be verified, so nothing was changed.",
                                            shown(asset->name), shown(*asset->bad_digest))));
        }
        const Asset* signature = picked->signature;
        // With trusted keys configured a missing signature ends the run before the question is
        // asked; a matching checksum does not make up for it.
        if (signed_only && signature == nullptr) {
            return Failed(other(fmt::format("Release {} offers no signature for {} ({}.minisig); this build installs only "
                                            "releases signed with {}, so nothing was changed.",
                                            shown(latest.tag_name), shown(asset->name), shown(asset->name),
                                            describe_keys(config.trusted_keys))));
        }
        if (!signed_only) signature = nullptr;  // a build that trusts no key has nothing to check it with
        const ChecksumSource checksum{asset->sha256, checksum_asset(latest, *asset)};
        // All the files are tested before the first is fetched; a null entry is one the release
        // does not offer or this build does not use. With an https list, a single http URL among
        // them refuses the update.
        for (const Asset* file : {asset, checksum.file, signature}) {
            if (file != nullptr && !secure_enough(file->browser_download_url, list_url)) {
                return Failed(other(fmt::format("Refusing to download {} over plain http from a release server reached "
                                                "over https.",
                                                shown(file->browser_download_url))));
            }
        }

        out << '\n'
            << "Executable:   " << shown(path_text(*exe)) << '\n'
            << "New release:  " << shown(latest.name) << " (v" << latest.version << ")\n"
            << "Download:     " << shown(asset->browser_download_url) << '\n'
            << "Checksum:     " << checksum.describe() << '\n';
        if (signature != nullptr) {
            out << "Signature:    " << shown(signature->name) << ", required from " << describe_keys(config.trusted_keys)
                << '\n';
        }
        out << '\n'
            << "The new release will be downloaded and the existing executable replaced.\n";
        auto yes = confirm(in, out, terminal);
        if (!yes) return Failed(yes.error());
        if (!*yes) return Failed(other("Update cancelled; nothing was changed."));

        // Has to stay ahead of download(), which creates new files beside the executable that a
        // later sweep could take for leftovers.
        remove_update_leftovers(*exe);
        auto want_sha = expected_sha256(config, checksum, *asset);
        if (!want_sha) return Failed(want_sha.error());
        // Checked before the file is fetched: a signature by another key, or for another
        // version or file, refuses the release whatever the file holds.
        std::optional<SignedBy> signer;
        // Sees only the signature's text and the expected comment, not the file; the contents are
        // verified after the download. `signer` is set only when this passes, and the steps below
        // rely on that.
        if (signature != nullptr) {
            auto text = fetch_text(config, *signature, MAX_SIGNATURE_BYTES);
            if (!text) return Failed(text.error());
            auto checked = check_signature(*text, config.trusted_keys, signed_as(latest.version, *asset));
            if (!checked) return Failed(signature_refused(*signature, *asset, checked.error()));
            signer = std::move(*checked);
        }

        auto downloaded = download(*asset);
        if (!downloaded) return Failed(downloaded.error());
        // These names refer into `downloaded`, which therefore has to live until the swap is done.
        auto& [file, sha, blake2b, size, end_marked] = *downloaded;
        // The first star opens the Result, the second the optional inside it. The hex digits are
        // compared as plain text, so both sides must use the same letter case.
        if (*want_sha && sha != **want_sha) {
            return Failed(other(fmt::format("The download of {} does not match its checksum (expected SHA-256 {}, got {}); "
                                            "nothing was changed.",
                                            shown(asset->name), **want_sha, sha)));
        }
        if (*want_sha) {
            // A signature may stand in for the checksum in the next branch because it is verified
            // against the contents just below.
            out << "Checksum verified.\n";
        } else if (!end_marked && !signer) {
            // Without a checksum or a signature only the transfer's own framing tells a whole
            // file from a cut one.
            return Failed(other(fmt::format("The download of {} ended where the server closed the connection, with no "
                                            "declared length and no checksum to show that it is complete; nothing was "
                                            "changed.",
                                            shown(asset->name))));
        }

        // A prehashed signature is checked against the BLAKE2b digest taken while downloading; a
        // legacy one needs the bytes themselves, so the file is read again.
        if (signer) {
            auto verified =
                signer->signature.prehashed ? verify_file_digest(*signer, blake2b) : verify_legacy(*signer, file, size);
            if (!verified) return Failed(signature_refused(*signature, *asset, verified.error()));
            out << "Signature: verified (key " << key_id_text(signer->key.id) << ")\n";
        }

        // Declared outside the branch because `program` may refer to it until the swap.
        std::optional<platform::NewFile> unpacked;
        const AssetKind kind = asset_kind(asset->name);
        // A plain asset is the program itself and skips this step.
        if (kind != AssetKind::Plain) {
            auto created = create(unpacked_stem(*exe));
            if (!created) return Failed(created.error());
            unpacked.emplace(std::move(*created));
            out << "Unpacking " << platform.bin_name << " from " << shown(asset->name) << '\n';
            // The download limit also bounds what the archive may unpack to, so a small archive
            // cannot fill the disk.
            auto extracted = extract_executable(file, size, shown(asset->name), kind, platform.bin_name,
                                                config.max_download_bytes, *unpacked);
            if (!extracted) return Failed(extracted.error());
            // A write error may surface only here, so the file is not used before finish() has
            // succeeded.
            if (auto done = unpacked->finish(); !done) {
                return Failed(io_failure(fmt::format("cannot write {}", path_text(unpacked->path())), done.error()));
            }
        }
        platform::NewFile& program = unpacked ? *unpacked : file;

        // Looks at the header before anything is started, so a file for another system gets a
        // clear message instead of a failed launch.
        if (auto checked = check_program(program, asset->name); !checked) return Failed(checked.error());
        out << "Running the new " << platform.bin_name << " once with --version to check that it is v" << latest.version
            << '\n' << std::flush;
        // Runs the new program, so it must stay below the checksum and signature tests: a file
        // they refuse is never started.
        if (auto runs = try_program(program, asset->name, latest.version); !runs) return Failed(runs.error());

        out << "Replacing " << shown(path_text(*exe)) << '\n' << std::flush;
        // Kept in a variable because the message below may have to tell the user where the
        // previous program went.
        const auto aside = platform::swap_leaves_aside_file() ? free_aside_path(*exe) : aside_path(*exe);
        auto swapped = platform::swap_executable(*exe, program, aside);
        if (!swapped) {
            // The swap's failure is the step that failed, the system's text its cause.
            const Error& f = swapped.error();
            // The error may have no cause, in which case the text stays empty; front() on an empty
            // list would be undefined behaviour.
            Error why(f.causes().empty() ? std::string() : f.causes().front());
            // io_failure below looks at `why` and not at `f`, so the kind is carried over; without
            // it the user would miss the advice on elevated privileges.
            if (f.is(platform::FileFailure::PermissionDenied)) why.of_kind(platform::FileFailure::PermissionDenied);
            // Comes before the general return on purpose. An error of the PermissionDenied kind
            // has its text replaced by failure_message, and the place of the working program would
            // be lost; other() sets no kind, so this text reaches the user.
            if (f.is(platform::FileFailure::OriginalAside)) {
                // The one case the user must act on: say where the working program is.
                return Failed(other(fmt::format("Cannot replace {} ({}): {}. The previous version is now {}: rename it "
                                                "back to {}.",
                                                path_text(*exe), f.message(), why.message(), path_text(aside),
                                                path_text(exe->filename()))));
            }
            return Failed(io_failure(fmt::format("cannot replace {} ({})", path_text(*exe), f.message()), why));
        }
        out << "Updated to v" << latest.version << ". Restart lanewatch to use it.\n" << std::flush;
        return {};
    }

    // Creates the file in the executable's own directory, so the program can be tried where it
    // will live. Being refused here already shows that the directory is not writable, before
    // anything is downloaded.
    Result<platform::NewFile> create(const std::string& stem) {
        auto file = platform::NewFile::create_unique(exe->parent_path(), stem);
        if (file) return std::move(*file);
        // Going through u8string makes the path read the stem as UTF-8 on every platform; a plain
        // char string would be read in the system's code page on Windows.
        const auto named = exe->parent_path() / std::filesystem::path(std::u8string(stem.begin(), stem.end()));
        return Failed(io_failure(fmt::format("cannot create a file beside {} ({}-…)", path_text(*exe), path_text(named)),
                                 file.error()));
    }

    // The finished file with what was learned while it arrived. Both digests and `size` cover
    // exactly the bytes written to `file`.
    struct Downloaded {
        platform::NewFile file;
        std::string sha256;
        std::array<unsigned char, 64> blake2b{};
        std::uint64_t size = 0;
        // True when the transfer itself showed where the file ends; go() needs it when there is
        // neither a checksum nor a signature.
        bool end_marked = false;
    };

    // One pass does everything: each chunk is written, added to both digests and counted, so the
    // file need not be read again for the checksum or a prehashed signature.
    Result<Downloaded> download(const Asset& asset) {
        auto file = create(download_stem(*exe));
        if (!file) return Failed(file.error());
        auto hasher = platform::Sha256::create();
        if (!hasher) return Failed(other(hasher.error().message()));
        FileDigest blake2b;

        out << "Downloading " << shown(asset.name) << '\n' << std::flush;
        ProgressReport report(out, terminal);
        // The data callback can only answer true or false, so the reason for a failed write is
        // kept here.
        std::optional<Error> write_failure;
        std::uint64_t received = 0;
        std::optional<std::uint64_t> total;
        auto got = http_download(
            asset.browser_download_url, {"Accept: application/octet-stream"},
            download_options(config, config.max_download_bytes),
            [&](std::string_view bytes) {
                if (auto w = file->write(bytes); !w) {
                    write_failure = io_failure(fmt::format("cannot write {}", path_text(file->path())), w.error());
                    // Stops the transfer; the chunk is neither hashed nor counted.
                    return false;
                }
                hasher->update(bytes);
                blake2b.update(bytes);
                received += bytes.size();
                return true;
            },
            [&](std::uint64_t now, std::optional<std::uint64_t> declared) {
                // Stays empty when the server declares no length.
                total = declared;
                report.update(now, declared);
            });
        // Tested before `got`, because a transfer stopped by the callback would otherwise be
        // reported as a network failure.
        if (write_failure) return Failed(*write_failure);
        if (!got) {
            if (terminal && received > 0) out << '\n';  // end the bar's line
            Error failure = transport_failure(got.error(), fmt::format("The download of {}", shown(asset.name)));
            // Only an error without a kind gets the suffix: its text is shown as it stands, while
            // failure_message wraps the other kinds in advice of its own.
            if (failure_kind(failure) == FailureKind::Other) return Failed(other(failure.message() + "; nothing was changed."));
            return Failed(std::move(failure));
        }
        // The body of an error answer has gone through the same callback, so the file may hold an
        // error page; it must not be returned as the asset.
        if (got->status < 200 || got->status > 299) {
            return fail(FailureKind::Status, fmt::format("HTTP status {} for {}", got->status, shown(asset.browser_download_url)));
        }
        // With 1000 bytes declared and 600 received the download is refused here. Without a
        // declared length there is nothing to compare, and go() falls back on `end_marked`.
        if (total && received != *total) {
            return Failed(other(fmt::format("The download of {} ended after {} of {} bytes; nothing was changed.",
                                            shown(asset.name), received, *total)));
        }
        // Without a declared length the received count serves as the total, so the report still
        // ends as complete.
        report.finish(received, total ? total : std::optional<std::uint64_t>(received));
        if (auto done = file->finish(); !done) {
            return Failed(io_failure(fmt::format("cannot write {}", path_text(file->path())), done.error()));
        }
        return Downloaded{std::move(*file), hasher->hex_digest(), blake2b.finish(), received, got->end_marked};
    }

    // A legacy signature covers the file itself, so the download is read back whole.
    Result<void> verify_legacy(const SignedBy& signer, const platform::NewFile& file, std::uint64_t size) {
        // The whole file is held in memory, which the prehashed form avoids.
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::size_t n = 0;
        while (n < bytes.size()) {
            auto got = file.read_at(n, std::span(bytes).subspan(n));
            // A read may return less than was asked for, so the loop goes on from `n`. Zero bytes
            // before `size` is reached means that the file is now shorter than what was received.
            if (!got || *got == 0) {
                return fail(Refusal::FileAltered, fmt::format("{} cannot be read back", path_text(file.path())));
            }
            n += *got;
        }
        return verify_file_bytes(signer, bytes);
    }

    Result<void> check_program(const platform::NewFile& program, const std::string& asset_name) {
        std::array<char, EXE_HEAD_BYTES> head{};
        std::size_t n = 0;
        while (n < head.size()) {
            auto got = program.read_at(n, std::span(head).subspan(n));
            if (!got) return Failed(io_failure(fmt::format("cannot read {}", path_text(program.path())), got.error()));
            // The end of the file is no error here: a program shorter than the 4096 bytes asked
            // for is judged by what it has.
            if (*got == 0) break;
            n += *got;
        }
        const auto format = platform::native_exe_format();
        // Only the `n` bytes read are passed on, so the zeros that fill the rest of `head` are not
        // taken for file contents.
        if (!looks_like_executable(std::span(reinterpret_cast<const unsigned char*>(head.data()), n), format)) {
            return Failed(other(fmt::format("The {} taken from {} is not {}; nothing was changed.", config.platform.bin_name,
                                            shown(asset_name), format_description(format))));
        }
        return {};
    }

    // Started once where it will live, it must name itself as the release it came from.
    Result<void> try_program(const platform::NewFile& program, const std::string& asset_name,
                             const std::string& version) {
        const std::string from = fmt::format("The {} taken from {}", config.platform.bin_name, shown(asset_name));
        auto ran = platform::run_program(program.path(), {"--version"}, exe->parent_path(), config.version_check_limit);
        if (!ran) {
            return Failed(other(fmt::format("{} does not start: {}; nothing was changed.", from, ran.error().message())));
        }
        // Asked before `exited`, so a program stopped at the time limit is reported as too slow
        // and not as ended by a signal.
        if (ran->timed_out) {
            return Failed(other(fmt::format("{} did not answer --version within {} s; nothing was changed.", from,
                                            std::chrono::duration_cast<std::chrono::seconds>(config.version_check_limit).count())));
        }
        if (!ran->exited) {
            return Failed(other(fmt::format("{} was ended by signal {} when asked for its version; nothing was changed.",
                                            from, ran->signal)));
        }
        const std::string wanted = "lanewatch " + version;
        const std::string line = first_line(ran->output);
        // Both must hold. For version 1.4.0 the first line has to be exactly "lanewatch 1.4.0":
        // "lanewatch v1.4.0" is refused, and so is the right line with exit status 1.
        if (ran->exit_code != 0 || line != wanted) {
            return Failed(other(fmt::format("{} answers --version with \"{}\" (exit status {}), not \"{}\"; nothing was "
                                            "changed.",
                                            from, shown(line), ran->exit_code, wanted)));
        }
        return {};
    }
};

}  // namespace

// A path in the configuration takes precedence over the detected one. Failing to detect a path is
// not an error yet, since go() may finish without needing it.
Result<void> install_latest_release(const UpdateConfig& config, std::istream& in, std::ostream& out, bool terminal) {
    std::optional<std::filesystem::path> exe = config.exe_path;
    if (!exe) {
        if (auto running = platform::running_exe_path()) exe = std::move(*running);
    }
    // A package manager's copy is its to upgrade: nothing is asked for or changed.
    if (auto manager = exe ? installing_package_manager(path_text(*exe)) : std::nullopt) {
        // Giving the advice counts as success, so the caller sees no failure although nothing was
        // installed.
        out << upgrade_advice(*manager) << '\n';
        return {};
    }
    Run run{config, in, out, terminal, exe};
    auto done = run.go();
    if (done) return {};
    MessageContext context{config.base_url, config.default_url, config.platform.target, std::nullopt};
    if (exe) context.exe_path = path_text(*exe);
    // The text is replaced by the one meant for the user, while the location stays that of the
    // original failure.
    return fail(failure_message(done.error(), context), done.error().location());
}

}  // namespace lanewatch::update
