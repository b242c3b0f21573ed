/*
 * Builds a list of releases in memory from a DemoConfig and serves them over HTTP in the shape of
 * Gitea's release API. install_routes calls make_releases once, indexes the resulting files by URL
 * path and gives the route handlers one shared State, which they only read. Faults in the content
 * (archive layout, checksums, signatures, order of releases) go in while releases are made or
 * described as JSON; faults in the transfer (404, redirect, slow, cut off) act when a request is
 * answered. make_archive, minisign and stamp_version need none of that state and can be called on
 * their own.
 */
#include "demo_release.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace lanewatch::demo_release {
namespace {

using json = nlohmann::json;

// Two digits per byte keep leading zeros (0x0a gives "0a"), so a SHA-256 digest comes out as 64
// lower-case characters.
std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < length; ++i) out += fmt::format("{:02x}", digest[i]);
    return out;
}

// Opening at the end makes tellg give the size. For a file that cannot be opened tellg gives -1,
// which is raised to 0, so the answer is an empty string and not an exception; minisign below
// relies on that to notice a missing signature file.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

using Entry = ArchiveEntry;

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the check brings out errors of buffered writes here; the stream's destructor
    // would swallow them.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Writes the bytes into a new temporary folder, runs the external program on them and reads the
// signature file back. The folder is removed before the outcome is judged, so a failed signing run
// is cleaned up too.
std::string minisign(const std::filesystem::path& key, const std::string& bytes, const std::string& comment,
                     bool legacy) {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string, and `dir` may be taken from it only afterwards.
    std::string dir_template = (std::filesystem::temp_directory_path() / "lanewatch-minisign.XXXXXX").string();
    if (mkdtemp(dir_template.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    const std::filesystem::path dir = dir_template;
    const auto file = dir / "file";
    const auto sig = dir / "file.minisig";
    write_file(file, bytes);
    std::vector<std::string> args = {"minisign", "-S", "-s", key.string(), "-m", file.string(), "-x", sig.string(),
                                     "-t", comment};
    if (legacy) args.push_back("-l");
    // These pointers lead into the strings of `args`, so `args` must be complete by now and stay
    // unchanged until the spawn; that is why "-l" is added first. The closing null pointer marks
    // the end of the list for posix_spawnp.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child finds its standard input empty and its standard output is dropped. Standard error
    // is inherited, so messages written there still show.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const int spawned = posix_spawnp(&pid, "minisign", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // `pid` means something only after a successful spawn. Otherwise `status` stays 0, which would
    // read as a normal exit, so the check below tests `spawned` first.
    if (spawned == 0) waitpid(pid, &status, 0);
    std::string text = read_file(sig);
    // With an error code the removal does not throw, so trouble in cleaning up cannot hide the
    // signature or the signing error.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        throw std::runtime_error("minisign could not sign with " + key.string() +
                                 (spawned != 0 ? " (is the minisign package installed?)" : ""));
    }
    return text;
}

// Packs the entries, in the order given, into a string in memory. Any packaging but Zip takes the
// tar.gz branch, Plain too, so callers deal with Plain themselves.
std::string make_archive(Packaging packaging, const std::vector<ArchiveEntry>& entries) {
    std::unique_ptr<struct archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    // The fastest compression: the demo packs a whole program at every start, and the tests
    // start it many times.
    if (packaging == Packaging::Zip) {
        archive_write_set_format_zip(a.get());
        archive_write_set_format_option(a.get(), "zip", "compression-level", "1");
    } else {
        archive_write_set_format_pax_restricted(a.get());
        archive_write_add_filter_gzip(a.get());
        archive_write_set_filter_option(a.get(), "gzip", "compression-level", "1");
    }
    std::string out;
    // libarchive takes plain function pointers, so the callback captures nothing and gets `out`
    // through the user pointer. It returns the number of bytes it took; fewer would count as a
    // partial write.
    archive_write_open(
        a.get(), &out, nullptr,
        [](struct archive*, void* user, const void* data, size_t n) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), n);
            return static_cast<la_ssize_t>(n);
        },
        nullptr);
    for (const auto& e : entries) {
        std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                   &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.path.c_str());
        archive_entry_set_perm(entry.get(), e.mode);
        // A fixed time instead of the clock keeps the entry headers the same from run to run.
        archive_entry_set_mtime(entry.get(), 1767225600, 0);
        // Only regular files carry data. Their size must be set before the header is written,
        // because the header records it and the data follows. For links `bytes` is the target and
        // goes into the header alone.
        bool has_data = false;
        switch (e.type) {
            case Entry::Type::File:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.bytes.size()));
                has_data = true;
                break;
            case Entry::Type::Directory:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case Entry::Type::Symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), e.bytes.c_str());
                break;
            case Entry::Type::Hardlink:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), e.bytes.c_str());
                break;
            case Entry::Type::CharDevice:
                archive_entry_set_filetype(entry.get(), AE_IFCHR);
                archive_entry_set_rdev(entry.get(), 0x0103);
                break;
        }
        archive_write_header(a.get(), entry.get());
        if (has_data) archive_write_data(a.get(), e.bytes.data(), e.bytes.size());
    }
    // Closing sends the archive's end (the zip directory, or the tar end blocks and gzip trailer)
    // through the callback into `out`. It must happen before the return; leaving it to the deleter
    // would be too late.
    archive_write_close(a.get());
    return out;
}

namespace {

// One downloadable file. `is_program` also decides which assets get a digest in release_json;
// checksum and signature files leave it false and so arrive whole and at full speed under Slow and
// CutOff.
struct File {
    std::string name;
    std::string bytes;
    bool is_program = false;  // subject to Slow and CutOff
};

// `version` is without the tag prefix, which tag_of adds.
struct Release {
    std::string version;
    std::vector<File> files;
};

bool servable(const std::string& version) {
    std::size_t i = 0;
    int numbers = 0;
    while (i < version.size() && numbers < 3) {
        std::size_t digits = 0;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9') ++i, ++digits;
        if (digits == 0) return false;
        ++numbers;
        if (numbers < 3) {
            if (i >= version.size() || version[i] != '.') return false;
            ++i;
        }
    }
    // The count is tested again because the loop can run out of text early: "1.4." leaves it with
    // two numbers.
    return numbers == 3 && (i == version.size() || version[i] == '-' || version[i] == '+');
}

std::string extension(Packaging p) {
    switch (p) {
        case Packaging::Zip: return ".zip";
        case Packaging::TarGz: return ".tar.gz";
        case Packaging::Plain: break;
    }
    return "";
}

// The signature of the latest release's `file`, as the faults would have it; nothing without
// a key or with Fault::Unsigned.
std::optional<File> signature_of(const DemoConfig& c, const File& file) {
    if (!c.signing_key || c.fault == Fault::Unsigned) return std::nullopt;
    // The other key is used only when both the fault and `wrong_key` are set; otherwise the normal
    // key signs.
    const auto& key = c.fault == Fault::WrongKey && c.wrong_key ? *c.wrong_key : *c.signing_key;
    // Only the trusted comment changes under OtherVersion. The signature still fits the file's
    // bytes, so a client notices the mismatch only by comparing the comment.
    const std::string version = c.fault == Fault::OtherVersion ? "0.9.1" : c.latest;
    return File{file.name + ".minisig", minisign(key, file.bytes, "lanewatch " + version + " " + file.name)};
}

// Gives the latest release's files with each program ahead of its checksum and signature; this is
// also the order of the assets in the JSON.
std::vector<File> latest_files(const DemoConfig& c) {
    std::vector<File> files;
    // With `dist` the packaging and checksum settings are not consulted, and the faults that
    // reshape the archive, alter its bytes or falsify the checksum file do not act here. Signature
    // faults still apply to signatures made here.
    if (c.dist) {
        // The map gives a stable order by name, which directory_iterator does not promise, and
        // lets a program find its companion files.
        std::map<std::string, std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(*c.dist)) {
            if (!e.is_regular_file()) continue;
            found[e.path().filename().string()] = read_file(e.path());
        }
        for (const auto& [name, bytes] : found) {
            // Companions are added next to their program below, so one without its program is not
            // listed.
            if (name.ends_with(".sha256") || name.ends_with(".minisig")) continue;
            files.push_back({name, bytes, true});
            const auto own = found.find(name + ".sha256");
            files.push_back({name + ".sha256", own != found.end() ? own->second : sha256_hex(bytes) + "  " + name + "\n"});
            // A signature found in the folder wins over making one. Otherwise the program to sign
            // is second from the end, since its checksum was just pushed: with two files in the
            // list, index 0 is the program.
            if (const auto signed_here = found.find(name + ".minisig"); signed_here != found.end()) {
                files.push_back({signed_here->first, signed_here->second});
            } else if (auto sig = signature_of(c, files[files.size() - 2])) {
                files.push_back(std::move(*sig));
            }
        }
        return files;
    }
    const std::string program(c.program.begin(), c.program.end());
    const std::string base = fmt::format("lanewatch-{}-{}", c.latest, c.target);
    File main;
    main.is_program = true;
    if (c.packaging == Packaging::Plain) {
        main.name = base + (c.bin_name.ends_with(".exe") ? ".exe" : "");
        main.bytes = program;
    } else {
        std::vector<Entry> entries;
        if (c.fault == Fault::NoExecutable) {
            entries.push_back({base + "/" + c.bin_name, program, 0755});
        } else {
            entries.push_back({c.bin_name, program, 0755});
        }
        entries.push_back({"README.txt", "lanewatch " + c.latest + "\n"});
        if (c.fault == Fault::Traversal) entries.push_back({"../lanewatch-escaped", "escaped\n", 0755});
        main.name = base + extension(c.packaging);
        main.bytes = make_archive(c.packaging, entries);
    }
    // The order matters: signing comes before the byte is changed and hashing after it, so under
    // Tampered the checksum fits the served file while the signature does not. Flipping the lowest
    // bit always changes the byte and keeps the size.
    std::optional<File> sig = signature_of(c, main);
    if (c.fault == Fault::Tampered) main.bytes.back() = static_cast<char>(main.bytes.back() ^ 0x01);
    files.push_back(main);
    if (c.checksum == Checksum::File || c.checksum == Checksum::Both) {
        // Hashing the bytes plus one extra character gives a well-formed digest that belongs to
        // other content.
        std::string hex = sha256_hex(c.fault == Fault::WrongChecksum ? main.bytes + "x" : main.bytes);
        files.push_back({main.name + ".sha256", hex + "  " + main.name + "\n"});
    }
    if (sig) files.push_back(std::move(*sig));
    return files;
}

// `version` with its last number raised by `by` ("1.4.0" + 2 -> "1.4.2"); a version that
// does not end in a number gets ".<by>" appended.
std::string raised(const std::string& version, int by) {
    const auto dot = version.rfind('.');
    const std::string last = dot == std::string::npos ? version : version.substr(dot + 1);
    int n = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), n);
    // from_chars stops at the first character that is no digit, so the end is checked as well.
    // "1.4.0-rc" has the last part "0-rc", which is not wholly a number, and raising it by 1 gives
    // "1.4.0-rc.1".
    if (error != std::errc() || end != last.data() + last.size()) return version + "." + std::to_string(by);
    return version.substr(0, dot == std::string::npos ? 0 : dot + 1) + std::to_string(n + by);
}

struct Flags {
    bool draft = false;
    bool prerelease = false;
};

// The newest first: releases for another platform only, the latest, then older ones.
std::vector<Release> make_releases(const DemoConfig& c) {
    std::vector<Release> releases;
    if (c.fault == Fault::Draft || c.fault == Fault::PreRelease) {
        // Newer than the latest and carrying this platform's file: only its flag keeps it out.
        DemoConfig next = c;
        // latest_files takes generated names and signature comments from `latest`, so the copy
        // must carry the raised version: 1.4.0 becomes 1.4.1. This release has to come first,
        // because release_json sets the flag only on the first entry of the list.
        next.latest = raised(c.latest, 1);
        next.fault = Fault::None;
        releases.push_back({next.latest, latest_files(next)});
    }
    const bool foreign = c.fault == Fault::OtherPlatform || c.fault == Fault::ForeignNext;
    // Both faults need at least one foreign release, even when `other_platform` is left at 0.
    const int others = foreign ? std::max(c.other_platform, 1) : c.other_platform;
    // Counting down keeps the newest first: with latest 1.4.0 and two others the order is 1.4.2,
    // 1.4.1, 1.4.0.
    for (int i = others; i >= 1; --i) {
        // A higher patch number than the latest keeps these newer.
        const std::string newer = raised(c.latest, i);
        const std::string name = fmt::format("lanewatch-{}-macos-aarch64.tar.gz", newer);
        releases.push_back({newer, {{name, make_archive(Packaging::TarGz, {{"lanewatch", "not this platform\n", 0755}})}}});
    }
    releases.push_back({c.latest, latest_files(c)});
    // Older releases are zip files whatever the packaging setting, without checksum, digest or
    // signature. With `older` at 3 they run 0.9.3, 0.9.2, 0.9.1.
    for (int i = c.older; i >= 1; --i) {
        const std::string version = fmt::format("0.9.{}", i);
        const std::string name = fmt::format("lanewatch-{}-{}{}", version, c.target, extension(Packaging::Zip));
        releases.push_back({version, {{name, make_archive(Packaging::Zip, {{c.bin_name, "old\n", 0755}})}}});
    }
    return releases;
}

// `files_by_path` points into the vectors inside `releases`, so these must not change once the
// index is built, and a State must not be copied, as the copy's pointers would still lead to the
// first one.
struct State {
    DemoConfig config;
    std::vector<Release> releases;
    std::map<std::string, const File*> files_by_path;  // "/quillon/lanewatch/releases/download/<tag>/<name>"
};

// The download URLs in the JSON and the keys of `files_by_path` both use this, so that they match:
// "v" and "1.4.0" give "v1.4.0".
std::string tag_of(const State& s, const std::string& version) { return s.config.tag_prefix + version; }

// The address the client used, as a Gitea's configured root URL would be.
std::string public_url(const httplib::Request& req) { return "http://" + req.get_header_value("Host"); }

// `newest` means first in the whole list, not first on the page. The draft and pre-release flags
// depend on it, while the forged name goes by version and so stays on the latest release.
json release_json(const State& s, const std::string& base, const Release& r, int id, bool newest) {
    const std::string tag = tag_of(s, r.version);
    const bool flagged = newest && (s.config.fault == Fault::Draft || s.config.fault == Fault::PreRelease);
    std::string name = "lanewatch " + r.version;
    if (s.config.fault == Fault::HostileText && r.version == s.config.latest) name = HOSTILE_NAME;
    json assets = json::array();
    // Release 4 numbers its assets 400, 401 and so on, which keeps ids distinct between releases
    // as long as one has no more than 100 files.
    int asset_id = id * 100;
    for (const auto& f : r.files) {
        const std::string uuid = fmt::format("{:08x}-demo-{}", asset_id, f.name.size());
        json a = {{"id", asset_id++},
                  {"name", f.name},
                  {"size", f.bytes.size()},
                  {"download_count", 0},
                  {"created_at", "2026-01-01T00:00:00Z"},
                  {"uuid", uuid},
                  {"browser_download_url",
                   fmt::format("{}/quillon/lanewatch/releases/download/{}/{}", base, tag, f.name)}};
        // A given `digest_text` goes out as it stands, even under WrongChecksum.
        if ((s.config.checksum == Checksum::Digest || s.config.checksum == Checksum::Both) && f.is_program) {
            a["digest"] = s.config.digest_text
                              ? *s.config.digest_text
                              : "sha256:" + sha256_hex(s.config.fault == Fault::WrongChecksum ? f.bytes + "x" : f.bytes);
        }
        assets.push_back(std::move(a));
    }
    const std::string repo = base + "/quillon/lanewatch";
    return {{"id", id},
            {"tag_name", tag},
            {"target_commitish", "main"},
            {"name", name},
            {"body", "Release " + r.version + " of lanewatch."},
            {"url", fmt::format("{}/api/v1/repos/quillon/lanewatch/releases/{}", base, id)},
            {"html_url", repo + "/releases/tag/" + tag},
            {"tarball_url", repo + "/archive/" + tag + ".tar.gz"},
            {"zipball_url", repo + "/archive/" + tag + ".zip"},
            {"draft", flagged && s.config.fault == Fault::Draft},
            {"prerelease", flagged && s.config.fault == Fault::PreRelease},
            {"created_at", "2026-01-01T00:00:00Z"},
            {"published_at", "2026-01-01T00:00:00Z"},
            {"author", {{"id", 1}, {"login", "quillon"}}},
            {"assets", std::move(assets)}};
}

// Numbers outside the range are pulled to its ends: for a limit of 1 to 50, "500" gives 50 and "0"
// gives 1. Text that is no number, or too large for an int, gives the fallback. The fallback
// itself is not clamped, and serve_list divides by the limit, so `page_size` must be at least 1.
int query_int(const httplib::Request& req, const char* key, int fallback, int low, int high) {
    if (!req.has_param(key)) return fallback;
    try {
        return std::clamp(std::stoi(req.get_param_value(key)), low, high);
    } catch (...) {
        return fallback;
    }
}

void serve_list(const State& s, const httplib::Request& req, httplib::Response& res) {
    if (s.config.fault == Fault::ListNotFound) {
        res.status = 404;
        res.set_content(R"({"errors":null,"message":"The target couldn't be found.","url":""})", "application/json");
        return;
    }
    const std::string base = public_url(req);
    const int limit = query_int(req, "limit", s.config.page_size, 1, 50);
    const int total = static_cast<int>(s.releases.size());
    // Division rounded up: 4 releases with a limit of 3 give (4 + 2) / 3 = 2 pages.
    const int pages = std::max(1, (total + limit - 1) / limit);
    // The upper bound keeps the products below small: page 1000000 with a limit of 50 is
    // 50,000,000, well within an int.
    const int page = query_int(req, "page", 1, 1, 1000000);
    json list = json::array();
    // Ids fall from `total` to 1, so the newest release has the highest and an id does not depend
    // on the page size. A page past the end runs no step and answers with an empty array.
    for (int i = (page - 1) * limit; i < std::min(total, page * limit); ++i) {
        list.push_back(release_json(s, base, s.releases[static_cast<std::size_t>(i)], total - i, i == 0));
    }
    std::string link_base = base;
    if (s.config.fault == Fault::ForeignNext) {
        // The same server under another name: another origin to a client.
        const auto host = link_base.find("127.0.0.1");
        if (host != std::string::npos) link_base.replace(host, 9, "localhost");
    }
    const std::string url = link_base + "/api/v1/repos/quillon/lanewatch/releases";
    std::vector<std::string> links;
    // The last page has no "next" link, which is how a client following links knows to stop.
    if (page < pages) links.push_back(fmt::format("<{}?page={}&limit={}>; rel=\"next\"", url, page + 1, limit));
    if (page < pages) links.push_back(fmt::format("<{}?page={}&limit={}>; rel=\"last\"", url, pages, limit));
    if (page > 1) links.push_back(fmt::format("<{}?page=1&limit={}>; rel=\"first\"", url, limit));
    if (page > 1) links.push_back(fmt::format("<{}?page={}&limit={}>; rel=\"prev\"", url, page - 1, limit));
    if (!links.empty()) res.set_header("Link", fmt::format("{}", fmt::join(links, ",")));
    res.set_header("X-Total-Count", std::to_string(total));
    res.set_content(list.dump(), "application/json;charset=utf-8");
}

void serve_file(const File& f, const DemoConfig& c, httplib::Response& res) {
    if (c.fault == Fault::AssetNotFound) {
        res.status = 404;
        res.set_content("Not Found\n", "text/plain");
        return;
    }
    // The content providers run after this function has returned, so they share ownership of the
    // bytes.
    auto bytes = std::make_shared<std::string>(f.bytes);
    if (f.is_program && c.fault == Fault::CutOff) {
        // The full size is announced but only half is sent: of 1000 bytes, 500 go out, and the
        // next call, at offset 500, returns false.
        res.set_content_provider(bytes->size(), "application/octet-stream",
                                 [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     const std::size_t half = bytes->size() / 2;
                                     if (offset >= half) return false;  // closes the connection
                                     return sink.write(bytes->data() + offset, half - offset);
                                 });
        return;
    }
    if (f.is_program && c.fault == Fault::Slow) {
        // One piece goes out every 50 ms, 20 a second: 65536 bytes per second make pieces of 3276.
        // The minimum of 1 keeps rates below 20 moving, as an empty piece would never finish the
        // body.
        const std::size_t step = std::max<std::size_t>(1, c.slow_bytes_per_second / 20);
        res.set_content_provider(bytes->size(), "application/octet-stream",
                                 [bytes, step](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                     // The last piece is cut to what remains, so the read stays
                                     // inside the buffer.
                                     const std::size_t n = std::min(step, bytes->size() - offset);
                                     return sink.is_writable() && sink.write(bytes->data() + offset, n);
                                 });
        return;
    }
    res.set_content(*bytes, "application/octet-stream");
}

}  // namespace

bool servable_version(const std::string& version) { return servable(version); }

// Replaces in place, hence the equal lengths: nothing else in the program may move.
int stamp_version(std::vector<char>& program, const std::string& from, const std::string& to) {
    if (from.size() != to.size() || from.empty()) return 0;
    // The closing NUL makes the match end with the string, so "1.4.0" is not found within
    // "1.4.0-rc" or "1.4.01".
    std::string needle = from;
    needle.push_back('\0');
    int changed = 0;
    auto at = program.begin();
    while ((at = std::search(at, program.end(), needle.begin(), needle.end())) != program.end()) {
        // The character in front guards the other end: in "11.4.0" the match follows a "1" and is
        // left alone. The start of the buffer counts as a NUL.
        const char before = at == program.begin() ? '\0' : *(at - 1);
        if (before == '\0' || before == '/' || before == ' ') {
            std::copy(to.begin(), to.end(), at);
            ++changed;
        }
        // Skipping the whole needle loses no match, since a version without a NUL inside cannot
        // overlap itself. In "1.4.0" NUL "1.4.0" NUL, the first NUL is then the character in front
        // of the second match.
        at += static_cast<std::ptrdiff_t>(needle.size());
    }
    return changed;
}

// Builds the files in full, archive and signatures included, just to read their names, so it costs
// as much as a real build and throws when signing fails.
std::vector<std::string> latest_asset_names(const DemoConfig& config) {
    std::vector<std::string> names;
    for (const auto& f : latest_files(config)) names.push_back(f.name);
    return names;
}

// Releases are built before any route is added, so a signing error is thrown from here and not
// during a request. The handlers share ownership of the State, which therefore lives as long as
// the server keeps them.
void install_routes(httplib::Server& server, DemoConfig config) {
    auto state = std::make_shared<State>();
    state->config = std::move(config);
    state->releases = make_releases(state->config);
    for (const auto& r : state->releases) {
        // Both loops must go by reference: the index stores the address of the element itself, and
        // that of a loop copy would dangle.
        for (const auto& f : r.files) {
            state->files_by_path[fmt::format("/quillon/lanewatch/releases/download/{}/{}", tag_of(*state, r.version), f.name)] = &f;
        }
    }

    server.Get("/api/v1/repos/quillon/lanewatch/releases",
               [state](const httplib::Request& req, httplib::Response& res) { serve_list(*state, req, res); });
    // The pattern only catches the prefix; the exact lookup in the index decides what exists, so
    // unknown names get a 404 even under Redirect.
    server.Get(R"(/quillon/lanewatch/releases/download/.*)", [state](const httplib::Request& req, httplib::Response& res) {
        const auto it = state->files_by_path.find(req.path);
        if (it == state->files_by_path.end()) {
            res.status = 404;
            return;
        }
        if (state->config.fault == Fault::Redirect) {
            // As a Gitea with object storage does: the file lives at a signed address.
            res.set_redirect(public_url(req) + "/objects" + req.path + "?signature=demo", 302);
            return;
        }
        serve_file(*it->second, state->config, res);
    });
    server.Get(R"(/objects/.*)", [state](const httplib::Request& req, httplib::Response& res) {
        // Drops the 8 characters of "/objects", which leaves the key used in the index. The query
        // is not part of `path`, so the signature parameter does not disturb the lookup.
        const auto it = state->files_by_path.find(req.path.substr(8));
        if (it == state->files_by_path.end()) {
            res.status = 404;
            return;
        }
        serve_file(*it->second, state->config, res);
    });
}

}  // namespace lanewatch::demo_release
