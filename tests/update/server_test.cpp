// Both entry points against the demo release server on loopback, replacing a stand-in
// executable in a temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "demo_release.hpp"
#include "testkit/testkit.hpp"
#include "update/release_server.hpp"
#include "update/update.hpp"

namespace lanewatch::update {
namespace {

using demo_release::Checksum;
using demo_release::DemoConfig;
using demo_release::Fault;
using demo_release::Packaging;

constexpr const char* kDefault = "https://releases.lanewatch.app";

// An ELF x86-64 header followed by `text`: enough for the updater's format check.
std::vector<char> elf_program(const std::string& text) {
    std::string bytes(64, '\0');
    bytes[0] = '\x7f';
    bytes[1] = 'E';
    bytes[2] = 'L';
    bytes[3] = 'F';
    bytes[4] = 2;
    bytes[5] = 1;
    bytes[18] = 62;
    bytes += text;
    return {bytes.begin(), bytes.end()};
}

std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Demo {
public:
    explicit Demo(DemoConfig config) : server_(testkit::LoopbackServer::http()) {
        demo_release::install_routes(server_->routes(), std::move(config));
        // Recorded before the answer goes out, so a test that has its answer sees it.
        server_->routes().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            paths_.push_back(req.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_->start();
    }
    std::string url() const { return server_->base_url(); }
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    int list_requests() const {
        int n = 0;
        for (const auto& p : paths()) n += p.ends_with("/releases");
        return n;
    }

private:
    // The server goes first: its handlers write to the members above it until it stops.
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::unique_ptr<testkit::LoopbackServer> server_;
};

DemoConfig demo(std::string latest = "1.4.0") {
    DemoConfig c;
    c.latest = std::move(latest);
    c.program = elf_program("new program");
    return c;
}

const std::string kOld = [] {
    auto bytes = elf_program("old program");
    return std::string(bytes.begin(), bytes.end());
}();
const std::string kNew = [] {
    auto bytes = elf_program("new program");
    return std::string(bytes.begin(), bytes.end());
}();

struct Outcome {
    std::expected<void, std::string> result;
    std::string out;
};

class UpdateRun : public ::testing::Test {
protected:
    void SetUp() override {
        exe_ = dir_.path() / "lanewatch";
        std::ofstream(exe_, std::ios::binary) << kOld;
        std::filesystem::permissions(exe_, std::filesystem::perms(0755));
    }

    UpdateConfig config(const std::string& base) const {
        UpdateConfig c;
        c.base_url = base;
        c.default_url = kDefault;
        c.platform = PlatformTarget{"linux-x86_64", "linux", "x86_64", "lanewatch"};
        c.exe_path = exe_;
        return c;
    }

    Outcome run(const std::string& base, const std::string& answer = "y\n") const {
        std::istringstream in(answer);
        std::ostringstream out;
        auto result = install_latest_release(config(base), in, out, false);
        return {result, out.str()};
    }

    void expect_untouched() const {
        EXPECT_EQ(read(exe_), kOld);
        EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"lanewatch"});
    }

    testkit::TempDir dir_;
    std::filesystem::path exe_;
};

TEST_F(UpdateRun, UpToDateWhateverTheTagLooksLike) {
    struct Case {
        const char* prefix;
        const char* latest;
    };
    for (const Case c : {Case{"v", "1.3.3"}, Case{"", "1.3.3"}, Case{"v", "1.2.0"}, Case{"v", "1.3.3+rebuild"}}) {
        DemoConfig d = demo(c.latest);
        d.tag_prefix = c.prefix;
        Demo server(d);
        auto o = run(server.url());
        ASSERT_TRUE(o.result) << o.result.error();
        EXPECT_TRUE(o.out.ends_with("Already on the latest version (v1.3.3).\n")) << o.out;
        EXPECT_EQ(o.out.find("Do you want to continue?"), std::string::npos);
        expect_untouched();
    }
}

TEST_F(UpdateRun, ReplacesTheExecutableFromEveryPackaging) {
    struct Case {
        Packaging packaging;
        Checksum checksum;
        Fault fault;
    };
    const Case cases[] = {
        {Packaging::TarGz, Checksum::File, Fault::None},   {Packaging::Zip, Checksum::File, Fault::None},
        {Packaging::Plain, Checksum::File, Fault::None},   {Packaging::Zip, Checksum::Digest, Fault::None},
        {Packaging::TarGz, Checksum::None, Fault::None},   {Packaging::Zip, Checksum::File, Fault::Redirect},
    };
    for (const auto& c : cases) {
        SetUp();
        DemoConfig d = demo();
        d.tag_prefix = "vv";
        d.packaging = c.packaging;
        d.checksum = c.checksum;
        d.fault = c.fault;
        Demo server(d);
        auto o = run(server.url(), "  Y \n");
        ASSERT_TRUE(o.result) << o.result.error() << "\n" << o.out;
        EXPECT_NE(o.out.find("Latest release: v1.4.0\n"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("Do you want to continue? [Y/n] "), std::string::npos);
        EXPECT_EQ(o.out.find("Checksum verified.") != std::string::npos, c.checksum != Checksum::None) << o.out;
        EXPECT_TRUE(o.out.ends_with("Updated to v1.4.0. Restart lanewatch to use it.\n")) << o.out;
        EXPECT_EQ(read(exe_), kNew);
        EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"lanewatch"});
        struct stat st{};
        ASSERT_EQ(::stat(exe_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }
    // An empty answer is a yes as well.
    SetUp();
    Demo server(demo());
    EXPECT_TRUE(run(server.url(), "\n").result);
    EXPECT_EQ(read(exe_), kNew);
}

TEST_F(UpdateRun, FailuresLeaveTheExecutableUntouched) {
    struct Case {
        const char* name;
        Fault fault;
        Checksum checksum;
        std::string answer;
        std::string message_start;
    };
    const Case cases[] = {
        {"no", Fault::None, Checksum::File, "n\n", "Update cancelled; nothing was changed."},
        {"other answer", Fault::None, Checksum::File, "yes please\n", "Update cancelled; nothing was changed."},
        {"no answer", Fault::None, Checksum::File, "", "Update cancelled; nothing was changed."},
        {"wrong checksum file", Fault::WrongChecksum, Checksum::File, "y\n",
         "The download of lanewatch-1.4.0-linux-x86_64.tar.gz does not match its checksum"},
        {"wrong digest", Fault::WrongChecksum, Checksum::Digest, "y\n",
         "The download of lanewatch-1.4.0-linux-x86_64.tar.gz does not match its checksum"},
        {"traversal", Fault::Traversal, Checksum::File, "y\n",
         "Cannot unpack lanewatch-1.4.0-linux-x86_64.tar.gz: the entry \"../lanewatch-escaped\" has a "
         "parent-directory step"},
        {"no exe", Fault::NoExecutable, Checksum::File, "y\n",
         "Cannot unpack lanewatch-1.4.0-linux-x86_64.tar.gz: it has no lanewatch at its root"},
        {"cut off", Fault::CutOff, Checksum::None, "y\n", "Could not reach the update server at "},
        {"asset 404", Fault::AssetNotFound, Checksum::None, "y\n", "The update server at "},
    };
    for (const auto& c : cases) {
        SetUp();
        DemoConfig d = demo();
        d.fault = c.fault;
        d.checksum = c.checksum;
        Demo server(d);
        auto o = run(server.url(), c.answer);
        ASSERT_FALSE(o.result) << c.name;
        EXPECT_TRUE(o.result.error().starts_with(c.message_start)) << c.name << ": " << o.result.error();
        EXPECT_EQ(o.out.find("Updated to"), std::string::npos);
        expect_untouched();
        EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "lanewatch-escaped"));
    }
}

TEST_F(UpdateRun, RefusesADownloadThatIsNotAnExecutable) {
    DemoConfig d = demo();
    d.packaging = Packaging::Plain;
    const std::string html = "<html><body>Sign in to download</body></html>";
    d.program.assign(html.begin(), html.end());
    Demo server(d);
    auto o = run(server.url());
    ASSERT_FALSE(o.result);
    EXPECT_EQ(o.result.error(),
              "The lanewatch taken from lanewatch-1.4.0-linux-x86_64 is not a Linux x86-64 program; nothing was changed.");
    expect_untouched();
}

TEST_F(UpdateRun, ServerFailuresNameTheServerAndTheDefault) {
    DemoConfig d = demo();
    d.fault = Fault::ListNotFound;
    Demo server(d);
    auto o = run(server.url());
    ASSERT_FALSE(o.result);
    EXPECT_EQ(o.result.error(),
              "The update server at " + server.url() + " returned an error: HTTP status 404 for " + server.url() +
                  "/api/v1/repos/quillon/lanewatch/releases\n"
                  "That usually means the release index is missing rather than the server being down, so waiting is "
                  "unlikely to help.\n"
                  "Your installed copy is unaffected — download manually from https://releases.lanewatch.app.");

    const std::string refused = "http://127.0.0.1:" + std::to_string(testkit::unused_port());
    o = run(refused);
    ASSERT_FALSE(o.result);
    EXPECT_TRUE(o.result.error().starts_with("Could not reach the update server at " + refused + ": Couldn't connect"))
        << o.result.error();
    EXPECT_TRUE(o.result.error().ends_with(
        "\nReleases are self-hosted, so this is usually a temporary outage rather than a problem with your install.\n"
        "Nothing is wrong with the copy you have — try again later, or download manually from "
        "https://releases.lanewatch.app."))
        << o.result.error();
    expect_untouched();
}

TEST_F(UpdateRun, NoAssetForThisPlatformWhileTheCheckLooksFurther) {
    DemoConfig d = demo();
    d.other_platform = 1;
    Demo server(d);
    auto o = run(server.url());
    ASSERT_FALSE(o.result);
    EXPECT_EQ(o.result.error(),
              "The latest release has no asset for this platform (linux-x86_64).\n"
              "It may still be building — try again in a few minutes.");
    expect_untouched();
    EXPECT_EQ(check_latest_release(config(server.url())), "1.4.0");
}

TEST_F(UpdateRun, StartupCheckFollowsPagesWithinItsCap) {
    DemoConfig d = demo();
    d.page_size = 2;
    d.other_platform = 5;  // pages 1 and 2 and half of 3 are for another platform
    Demo server(d);
    EXPECT_EQ(check_latest_release(config(server.url())), "1.4.0");
    EXPECT_EQ(server.list_requests(), 3);
    auto capped = config(server.url());
    capped.max_pages = 2;
    EXPECT_EQ(check_latest_release(capped), std::nullopt);
    EXPECT_EQ(server.list_requests(), 5);
}

TEST_F(UpdateRun, StartupCheckIsSilentWhenNothingIsNewer) {
    Demo current(demo("1.3.3"));
    EXPECT_EQ(check_latest_release(config(current.url())), std::nullopt);
    DemoConfig missing = demo();
    missing.fault = Fault::ListNotFound;
    Demo not_found(missing);
    EXPECT_EQ(check_latest_release(config(not_found.url())), std::nullopt);
    EXPECT_EQ(check_latest_release(config("http://127.0.0.1:" + std::to_string(testkit::unused_port()))),
              std::nullopt);
    Demo broken(demo("1.4"));
    EXPECT_EQ(check_latest_release(config(broken.url())), std::nullopt);

    // A server that accepts and never answers is given up at the check's deadline.
    testkit::SilentServer silent;
    auto c = config("http://127.0.0.1:" + std::to_string(silent.port()));
    c.check_deadline = std::chrono::seconds(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(check_latest_release(c), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(UpdateRun, BaseUrlFromTheEnvironmentVerbatim) {
    ::unsetenv("LANEWATCH_UPDATE_HOST");
    EXPECT_EQ(update_base_url(), kDefault);
    ::setenv("LANEWATCH_UPDATE_HOST", "", 1);
    EXPECT_EQ(update_base_url(), kDefault);
    ::setenv("LANEWATCH_UPDATE_HOST", "http://127.0.0.1:9/x\xff", 1);
    EXPECT_EQ(update_base_url(), kDefault);  // not valid UTF-8
    Demo server(demo());
    ::setenv("LANEWATCH_UPDATE_HOST", (server.url() + "/").c_str(), 1);
    EXPECT_EQ(update_base_url(), server.url() + "/");
    EXPECT_EQ(check_latest_release(config(update_base_url())), std::nullopt);  // the demo has no "//api" route
    ::unsetenv("LANEWATCH_UPDATE_HOST");
    ASSERT_FALSE(server.paths().empty());
    EXPECT_EQ(server.paths().front(), "//api/v1/repos/quillon/lanewatch/releases");
}

TEST_F(UpdateRun, AListReadOverHttpsVouchesOnlyForHttpsFiles) {
    auto files = testkit::LoopbackServer::http();
    files->routes().Get("/f", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kNew, "application/octet-stream");
    });
    files->start();
    auto list = testkit::LoopbackServer::https();
    const std::string body = R"([{"tag_name":"v1.4.0","created_at":"x","assets":[{"name":"lanewatch-linux-x86_64",
        "browser_download_url":")" + files->base_url() + R"(/f"}]}])";
    list->routes().Get("/api/v1/repos/quillon/lanewatch/releases", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    list->start();
    const testkit::TlsCert* cert = list->cert();
    ASSERT_NE(cert, nullptr);
    auto c = config(list->base_url());
    c.ca_file = cert->cert_file.string();
    std::istringstream in("y\n");
    std::ostringstream out;
    auto result = install_latest_release(c, in, out, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Refusing to download " + files->base_url() +
                                  "/f over plain http from a release server reached over https.");
    expect_untouched();
}

TEST_F(UpdateRun, LeftoversOfAnEarlierRunAreRemoved) {
    const auto old = aside_path(exe_);
    const auto older = aside_path(exe_, 3);
    std::ofstream(older) << "x";
    const auto fresh = download_path(exe_);
    const auto stale = unpacked_path(exe_);
    for (const auto& p : {old, fresh, stale}) std::ofstream(p) << "x";
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    remove_update_leftovers(exe_);
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(fresh));  // may belong to an update still running
    EXPECT_EQ(read(exe_), kOld);
}

}  // namespace
}  // namespace lanewatch::update
