// lanewatch-demo-release: stands in for the release server (a Gitea) on
// http://127.0.0.1:3000, listing the releases of quillon/lanewatch and serving their files.
// Try it with LANEWATCH_UPDATE_HOST=http://127.0.0.1:3000 lanewatch --update.
//
// The new program it offers is, in this order: the files of --dist (default ./dist when that
// folder exists, where the Windows packages are built), else --program, else the lanewatch
// next to this program. --fault makes it misbehave; to see a refused connection, pass
// --fault refused (it exits at once without listening).
//
// Its files are signed with the tests' minisign key pair (tests/update/keys), whose public half
// lanewatch-signed-test trusts; --fault unsigned, wrong-key, tampered and other-version break that.

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fmt/format.h>

#include "cli.hpp"
#include "demo_release.hpp"
#include "peer.hpp"
#include "update/update.hpp"

namespace {

using namespace lanewatch::demo_release;
using namespace lanewatch::demo_peer;

std::filesystem::path own_directory(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
    DemoConfig config;
    int port = 3000;
    std::string packaging = "tar.gz";
    std::string checksum = "file";
    std::string fault = "none";
    std::string program;
    std::string dist;
    bool windows = false;

    CLI::App app{"Demo release server: a Gitea-shaped release list of quillon/lanewatch and its files."};
    add_port_option(app, port);
    app.add_option("--latest", config.latest, "Version of the newest release for this platform")
        ->check(CLI::Validator(
            [](std::string& v) { return servable_version(v) ? std::string() : "not a version like 1.4.0: " + v; },
            "VERSION"))
        ->capture_default_str();
    app.add_option("--tag-prefix", config.tag_prefix, "Text before the version in tags (\"v\", \"\", \"vv\")")
        ->capture_default_str();
    app.add_flag("--windows", windows, "Offer windows-x86_64 files holding lanewatch.exe (default: linux-x86_64)");
    app.add_option("--packaging", packaging, "How the program is packed")
        ->check(CLI::IsMember({"zip", "tar.gz", "plain"}))
        ->capture_default_str();
    app.add_option("--checksum", checksum, "How the checksum is offered")
        ->check(CLI::IsMember({"file", "digest", "both", "none"}))
        ->capture_default_str();
    app.add_option("--older", config.older, "Older releases listed after the latest")->check(CLI::Range(0, 10000))
        ->capture_default_str();
    app.add_option("--other-platform", config.other_platform,
                   "Newer releases listed first that carry another platform's files only")
        ->check(CLI::Range(0, 10000))
        ->capture_default_str();
    app.add_option("--page-size", config.page_size, "Releases per page when the client gives no limit")
        ->check(CLI::Range(1, 50))
        ->capture_default_str();
    app.add_option("--slow-rate", config.slow_bytes_per_second, "Bytes per second with --fault slow")
        ->check(CLI::Range(1, 1 << 30))
        ->capture_default_str();
    app.add_option("--fault", fault,
                   "none, list-404, asset-404, refused, slow, cut-off, wrong-checksum, traversal, no-exe, "
                   "more-pages (the newest releases are for another platform, over several pages), redirect, "
                   "draft, prerelease (a newer release so flagged is listed first), hostile-name (the release's "
                   "name forges prompt lines), foreign-next (more-pages, the next page named on another origin), "
                   "bad-digest (with --checksum digest: the --digest text), unsigned (no signatures), wrong-key "
                   "(signed with --wrong-key), tampered (the file differs by a byte from the one signed, its "
                   "checksum fits), other-version (signed as version 0.9.1)")
        ->check(CLI::IsMember({"none", "list-404", "asset-404", "refused", "slow", "cut-off", "wrong-checksum",
                               "traversal", "no-exe", "more-pages", "redirect", "draft", "prerelease", "hostile-name",
                               "foreign-next", "bad-digest", "unsigned", "wrong-key", "tampered", "other-version"}))
        ->capture_default_str();
    std::string digest = "SHA256 :not-a-digest";
    app.add_option("--digest", digest, "The digest text served with --fault bad-digest")->capture_default_str();
    // The tests' key pair, whose public half lanewatch-signed-test trusts.
    const std::filesystem::path keys = LANEWATCH_TEST_KEYS_DIR;
    std::string signing_key = (keys / "release-test.key").string();
    std::string wrong_key = (keys / "other-test.key").string();
    app.add_option("--signing-key", signing_key, "minisign secret key (no password) the files are signed with; "
                                                 "empty: none")
        ->capture_default_str();
    app.add_option("--wrong-key", wrong_key, "minisign secret key used with --fault wrong-key")->capture_default_str();
    app.add_option("--program", program, "The file offered as the new program");
    app.add_option("--dist", dist, "Serve the packages in this folder as the latest release's files");
    CLI11_PARSE(app, argc, argv);

    if (fault == "refused") {
        std::printf("lanewatch-demo-release: not listening; connections to 127.0.0.1:%d are refused\n", port);
        return 0;
    }
    const std::map<std::string, Fault> faults = {
        {"none", Fault::None},         {"list-404", Fault::ListNotFound},       {"asset-404", Fault::AssetNotFound},
        {"slow", Fault::Slow},         {"cut-off", Fault::CutOff},              {"wrong-checksum", Fault::WrongChecksum},
        {"traversal", Fault::Traversal}, {"no-exe", Fault::NoExecutable},       {"more-pages", Fault::OtherPlatform},
        {"redirect", Fault::Redirect},   {"draft", Fault::Draft},                 {"prerelease", Fault::PreRelease},
        {"hostile-name", Fault::HostileText}, {"foreign-next", Fault::ForeignNext}, {"bad-digest", Fault::None},
        {"unsigned", Fault::Unsigned},   {"wrong-key", Fault::WrongKey},         {"tampered", Fault::Tampered},
        {"other-version", Fault::OtherVersion}};
    config.fault = faults.at(fault);

    if (config.fault == Fault::OtherPlatform || config.fault == Fault::ForeignNext) {
        // Enough newer foreign releases to push this platform's one onto a later page.
        if (config.other_platform == 0) config.other_platform = 2 * config.page_size + 1;
    }
    config.packaging = packaging == "zip" ? Packaging::Zip : packaging == "plain" ? Packaging::Plain : Packaging::TarGz;
    config.checksum = checksum == "digest" ? Checksum::Digest
                      : checksum == "both" ? Checksum::Both
                      : checksum == "none" ? Checksum::None
                                           : Checksum::File;
    if (fault == "bad-digest") {
        config.digest_text = digest;
        config.checksum = Checksum::Digest;
    }
    if (!signing_key.empty()) config.signing_key = signing_key;
    if (!wrong_key.empty()) config.wrong_key = wrong_key;
    if (windows) {
        config.target = "windows-x86_64";
        config.bin_name = "lanewatch.exe";
    }

    std::error_code ec;
    std::string unstamped;  // the program offered that could not be stamped with the release's version
    if (!dist.empty()) {
        config.dist = dist;
    } else if (std::filesystem::is_directory("dist", ec) && !std::filesystem::is_empty("dist", ec)) {
        config.dist = std::filesystem::path("dist");
    }
    if (!config.dist) {
        const std::filesystem::path source =
            program.empty() ? own_directory(argv[0]) / config.bin_name : std::filesystem::path(program);
        std::ifstream in(source, std::ios::binary | std::ios::ate);
        if (!in) {
            std::fprintf(stderr, "lanewatch-demo-release: cannot read %s (pass --program FILE)\n", source.c_str());
            return 1;
        }
        config.program.resize(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
        in.seekg(0);
        in.read(config.program.data(), static_cast<std::streamsize>(config.program.size()));
        // The updater starts the new program and wants it to name the release's version: the
        // program is offered as a build of that version.
        if (config.latest != lanewatch::CURRENT_VERSION &&
            stamp_version(config.program, lanewatch::CURRENT_VERSION, config.latest) == 0) {
            unstamped = source.string();
        }
    }

    Shutdown shutdown;
    StopOnSignal signals(shutdown);
    // Only now: a script may stop the server as soon as it prints anything.
    if (!unstamped.empty()) {
        std::fprintf(stderr,
                     "lanewatch-demo-release: note: %s does not carry version %s where %s could go; the updater "
                     "will refuse it as a build of %s\n",
                     unstamped.c_str(), config.latest.c_str(), lanewatch::CURRENT_VERSION, config.latest.c_str());
    }
    httplib::Server server;
    const std::string url = fmt::format("http://127.0.0.1:{}", port);
    std::vector<std::string> names;
    try {
        names = latest_asset_names(config);
        install_routes(server, config);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "lanewatch-demo-release: %s\n", e.what());
        return 1;
    }
    // One line per request, so a script can tell whether the program asked at all.
    server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::printf("%s %s -> %d\n", req.method.c_str(), req.target.c_str(), res.status);
        std::fflush(stdout);
    });
    if (auto bound = bind_loopback(server, port); !bound) {
        std::fprintf(stderr, "lanewatch-demo-release: %s\n", bound.error().c_str());
        return 1;
    }
    // Idle keep-alive connections are dropped soon, so a stop is not held up by a client.
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(2, 0);
    ServerThread listener(server);
    std::printf("lanewatch-demo-release: %s (latest %s%s, files: %s)\n", url.c_str(), config.tag_prefix.c_str(),
                config.latest.c_str(), fmt::format("{}", fmt::join(names, ", ")).c_str());
    std::fflush(stdout);

    shutdown.wait();
    listener.stop();
    return 0;
}
