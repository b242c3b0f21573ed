// Both entry points against the demo release server on loopback, replacing a stand-in
// executable in a temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "demo_release.hpp"
#include "platform/posix/file_io.hpp"
#include "platform/self_exe.hpp"
#include "platform/sha256.hpp"
#include "raw_http.hpp"
#include "testkit/testkit.hpp"
#include "update/release_server.hpp"
#include "update/update.hpp"

namespace lanewatch::update {
namespace {

using demo_release::Checksum;
using demo_release::DemoConfig;
using demo_release::Fault;
using demo_release::Packaging;

// The address update_base_url() falls back to, and the one that failure messages give for a manual
// download.
constexpr const char* kDefault = "https://releases.lanewatch.app";

// Declared ahead because program_for uses it before its definition.
std::string read(const std::filesystem::path& p);

// The stand-in program, built as a release of `version`: asked, it names that version.
std::string program_for(const std::string& version) {
    // The line goes after the end of the stub's own bytes, so the file still starts as a program
    // and answers --version with what the line says. It also makes each version differ in content,
    // which lets the tests see which one is installed.
    return read(LANEWATCH_STUB_PROGRAM) + "\n#version=" + version + "\n";
}
std::vector<char> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// text, which then fails the comparison with a program.
std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> files_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directories are listed in no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

// The demo release server with a record of the paths it was asked for. Tests use the record to
// show what a run did not fetch and how many pages of the list it read.
class Demo {
public:
    explicit Demo(DemoConfig config) : server_(testkit::LoopbackServer::http()) {
        // The routes and the recording handler are set up before start(), so no request can arrive
        // while they are incomplete.
        demo_release::install_routes(server_->routes(), std::move(config));
        // Recorded before the answer goes out, so a test that has its answer sees it.
        server_->routes().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            // The handler runs on the server's threads while the test reads the record on its own.
            std::lock_guard lock(mutex_);
            paths_.push_back(req.path);
            // Unhandled passes the request on to the demo's routes; recording must not answer it.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_->start();
    }
    std::string url() const { return server_->base_url(); }
    // Returns a copy made under the lock, so the caller can go through it while requests still
    // arrive.
    std::vector<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return paths_;
    }
    // The recorded path has no query, so page 3 of the list counts just like page 1. Asset
    // downloads end in a file name and are left out.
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

// The installed program and the released one. Both are built once for the file, since every test
// compares against the same bytes.
const std::string kOld = program_for("1.3.3");
const std::string kNew = program_for("1.4.0");

// A release on the demo's default settings. The program is kNew whatever `latest` says, so a test
// that passes another version should be one that stops before the install.
DemoConfig demo(std::string latest = "1.4.0") {
    DemoConfig c;
    c.latest = std::move(latest);
    c.program = bytes_of(kNew);
    return c;
}

// What a run returned together with everything it printed.
struct Outcome {
    Result<void> result;
    std::string out;
};

// Gives each test a folder that holds one installed program, version 1.3.3, and runs the update
// against it. The tests then look at the result, the printed text and the folder itself.
class UpdateRun : public ::testing::Test {
protected:
    // Tests with a table call this again for each row. It only writes the program anew and does
    // not empty the folder, so a file left behind by an earlier row still shows up in
    // expect_untouched.
    void SetUp() override {
        exe_ = dir_.path() / "lanewatch";
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its mode is set.
        std::ofstream(exe_, std::ios::binary) << kOld;
        std::filesystem::permissions(exe_, std::filesystem::perms(0755));
    }

    // The current version is left at its default, which the up-to-date message shows to be 1.3.3.
    // The system is fixed to linux-x86_64, so asset names in the tests can be written out.
    UpdateConfig config(const std::string& base) const {
        UpdateConfig c;
        c.base_url = base;
        c.default_url = kDefault;
        c.platform = PlatformTarget{"linux-x86_64", "linux", "x86_64", "lanewatch"};
        c.exe_path = exe_;
        // Empty unless trust_test_key was called before, and an empty list means that no signature
        // is asked for.
        c.trusted_keys = trusted_;
        return c;
    }

    // The answer stands in for what the user types. An empty text is the end of input, which
    // differs from an empty line.
    Outcome run(const std::string& base, const std::string& answer = "y\n") const {
        std::istringstream in(answer);
        std::ostringstream out;
        auto result = install_latest_release(config(base), in, out, false);
        return {result, out.str()};
    }

    // The folder listing matters as much as the content: a download or an unpacked program left
    // beside the executable fails this check too.
    void expect_untouched() const {
        EXPECT_EQ(read(exe_), kOld);
        EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"lanewatch"});
    }

    // A build that trusts the tests' release key, against a demo that signs with it.
    DemoConfig trust_test_key(DemoConfig d) {
        const std::filesystem::path keys = LANEWATCH_TEST_KEYS_DIR;
        const std::string pub = read(keys / "release-test.pub");
        // The first line of the key file is a comment, so parsing starts after the first line
        // break. The fixture keeps the key for every config() made from here on, and SetUp does
        // not clear it.
        trusted_ = {parse_public_key(pub.substr(pub.find('\n') + 1)).value()};
        d.signing_key = keys / "release-test.key";
        // A second key, which the build does not trust, for the demo to sign with in the wrong-key
        // tests.
        d.wrong_key = keys / "other-test.key";
        return d;
    }

    testkit::ScratchDir dir_;
    std::filesystem::path exe_;
    std::vector<PublicKey> trusted_;
};

TEST_F(UpdateRun, UpToDateWhateverTheTagLooksLike) {
    struct Case {
        const char* prefix;
        const char* latest;
    };
    // None of these is newer than 1.3.3: the same version with and without the prefix, an older
    // one, and one that differs in build metadata only.
    for (const Case c : {Case{"v", "1.3.3"}, Case{"", "1.3.3"}, Case{"v", "1.2.0"}, Case{"v", "1.3.3+rebuild"}}) {
        DemoConfig d = demo(c.latest);
        d.tag_prefix = c.prefix;
        Demo server(d);
        auto o = run(server.url());
        ASSERT_TRUE(o.result) << o.result.error().message();
        // The message names the running version, not the server's: with 1.2.0 on the server it
        // still says v1.3.3.
        EXPECT_TRUE(o.out.ends_with("Already on the latest version (v1.3.3).\n")) << o.out;
        // Having nothing to do counts as success and ends before the question, so even the "y"
        // waiting in the input installs nothing.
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
    // The three packagings with a checksum file, then a digest in the list, no checksum at all,
    // and a download that is redirected.
    const Case cases[] = {
        {Packaging::TarGz, Checksum::File, Fault::None},   {Packaging::Zip, Checksum::File, Fault::None},
        {Packaging::Plain, Checksum::File, Fault::None},   {Packaging::Zip, Checksum::Digest, Fault::None},
        {Packaging::TarGz, Checksum::None, Fault::None},   {Packaging::Zip, Checksum::File, Fault::Redirect},
    };
    for (const auto& c : cases) {
        // The row before has installed kNew. Without the reset, the check of the content below
        // would hold even if this run did nothing.
        SetUp();
        DemoConfig d = demo();
        // The doubled prefix must not reach the user: the messages below say v1.4.0 with a single
        // letter.
        d.tag_prefix = "vv";
        d.packaging = c.packaging;
        d.checksum = c.checksum;
        d.fault = c.fault;
        Demo server(d);
        // Spaces around the answer and its case do not matter.
        auto o = run(server.url(), "  Y \n");
        ASSERT_TRUE(o.result) << o.result.error().message() << "\n" << o.out;
        EXPECT_NE(o.out.find("Latest release: v1.4.0\n"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("Do you want to continue? [Y/n] "), std::string::npos);
        // The line has to appear exactly when there was a checksum, so a release without one is
        // not reported as verified.
        EXPECT_EQ(o.out.find("Checksum verified.") != std::string::npos, c.checksum != Checksum::None) << o.out;
        EXPECT_TRUE(o.out.ends_with("Updated to v1.4.0. Restart lanewatch to use it.\n")) << o.out;
        EXPECT_EQ(read(exe_), kNew);
        EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"lanewatch"});
        // The swapped-in file is a new one, so its mode has to be set as well. Without the execute
        // bits the user could not start the program any more.
        struct stat st{};
        ASSERT_EQ(::stat(exe_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }
    // An empty answer is a yes as well.
    SetUp();
    // The prompt shows Y as the default, and this takes it at its word.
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
    // The first three rows show that only a clear yes goes on: other words do not count, nor does
    // the end of input, although an empty line does. The last two rows have no checksum, so the
    // failed download has to be noticed by itself.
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
        {"cut off", Fault::CutOff, Checksum::None, "y\n",
         "The download of lanewatch-1.4.0-linux-x86_64.tar.gz failed after the server answered: "},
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
        // Only the start is compared, since some messages go on with server addresses or other
        // details.
        EXPECT_TRUE(o.result.error().message().starts_with(c.message_start)) << c.name << ": " << o.result.error().message();
        EXPECT_EQ(o.out.find("Updated to"), std::string::npos);
        expect_untouched();
        // The entry "../lanewatch-escaped" would land one folder up, where the listing of the
        // folder itself could not show it.
        EXPECT_FALSE(std::filesystem::exists(dir_.path().parent_path() / "lanewatch-escaped"));
    }
}

// Whatever the release offers, what is swapped in is a program of this system that starts
// where it will live and names the release's version.
// The system calls of the update's files, failing for one of them: the download
// ("lanewatch.download-…"), the program unpacked from it ("lanewatch.new-…"), or the swap.
namespace faults {
// A global because the replaced calls are plain function pointers and can carry no state. Each row
// sets it before its run.
std::string target;  // the start of the name of the file whose calls fail

// The system calls get only a number, so the file's name is looked up through /proc. If that
// fails, or the name is another one, the caller makes the real call, so the rest of the run
// behaves normally.
bool targeted(int fd) {
    std::error_code ec;
    const auto name = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).filename().string();
    return !ec && name.starts_with(target);
}
// The error code is a template argument so that each code gives a function of its own that fits
// the pointer in the table.
template <int Code>
ssize_t write_fails(int fd, const void* data, std::size_t size) {
    if (!targeted(fd)) return ::write(fd, data, size);
    errno = Code;
    return -1;
}
// Half of the first write goes in, then the disk is full: the torn write a real full disk makes.
ssize_t half_then_full(int fd, const void* data, std::size_t size) {
    // Remembers across calls that half has been written. The first write to the target puts in
    // half of its bytes and reports a short count; the writer then comes back with the rest and
    // finds the disk full.
    static bool wrote_half = false;
    if (!targeted(fd)) return ::write(fd, data, size);
    // Half of a single byte would be a write of nothing, so such a write fails straight away.
    if (!wrote_half && size > 1) {
        wrote_half = true;
        return ::write(fd, data, size / 2);
    }
    errno = ENOSPC;
    return -1;
}
int sync_fails(int fd) {
    if (!targeted(fd)) return ::fsync(fd);
    errno = EIO;
    return -1;
}
int close_fails(int fd) {
    // The name has to be looked up before the close, because the number leads nowhere afterwards.
    const bool hit = targeted(fd);
    // The file is really closed even when a failure is reported, so the test leaks no descriptor.
    const int closed = ::close(fd);
    if (!hit) return closed;
    errno = EIO;
    return -1;
}
// Takes no notice of `target`: these rows are about the rename itself, so each rename the update
// makes through the table fails.
template <int Code>
int rename_fails(const char*, const char*) {
    errno = Code;
    return -1;
}
}  // namespace faults

// A full or failing disk, or a refusal, at each step that writes a file of the update: the
// run fails with the system's word, names the file once, and the installed program is as it
// was, with nothing left beside it.
TEST_F(UpdateRun, AFailingDiskAtEachStepLeavesTheInstalledProgram) {
    struct Case {
        const char* name;
        const char* file;  // whose calls fail
        // Replaces one entry of the table of system calls and leaves the others real. The lambdas
        // capture nothing, so they convert to this pointer.
        void (*inject)(platform::posix::FileCalls&);
        const char* message_start;  // after the folder
        const char* message_end;
    };
    // Full disks and input/output errors keep the system's word and name the step. EROFS, EACCES
    // and EPERM all read as "permission denied" with advice, whether the download or the rename
    // meets them. The rows cover write, sync and close because a disk may report a lost write only
    // at one of the later two.
    const Case cases[] = {
        {"the download's write", "lanewatch.download-", [](auto& c) { c.write = faults::write_fails<ENOSPC>; },
         "cannot write {dir}/lanewatch.download-", ": No space left on device"},
        {"the download's write, torn", "lanewatch.download-", [](auto& c) { c.write = faults::half_then_full; },
         "cannot write {dir}/lanewatch.download-", ": No space left on device"},
        {"the download's sync", "lanewatch.download-", [](auto& c) { c.fsync = faults::sync_fails; },
         "cannot write {dir}/lanewatch.download-", ": Input/output error"},
        {"the download's close", "lanewatch.download-", [](auto& c) { c.close = faults::close_fails; },
         "cannot write {dir}/lanewatch.download-", ": Input/output error"},
        {"the unpacked program's write", "lanewatch.new-", [](auto& c) { c.write = faults::write_fails<ENOSPC>; },
         "cannot write {dir}/lanewatch.new-", ": No space left on device"},
        {"the unpacked program's sync", "lanewatch.new-", [](auto& c) { c.fsync = faults::sync_fails; },
         "cannot write {dir}/lanewatch.new-", ": Input/output error"},
        {"the swap's rename", "", [](auto& c) { c.rename = faults::rename_fails<EIO>; },
         "cannot replace {dir}/lanewatch (moving the new executable into place): Input/output error", ""},
        // The system's refusals read as the update's own kind, whichever step meets them.
        {"a read-only disk under the download", "lanewatch.download-", [](auto& c) { c.write = faults::write_fails<EROFS>; },
         "Cannot replace {dir}/lanewatch: permission denied.\n", "or move lanewatch somewhere you own."},
        {"the swap's rename refused", "", [](auto& c) { c.rename = faults::rename_fails<EACCES>; },
         "Cannot replace {dir}/lanewatch: permission denied.\n", "or move lanewatch somewhere you own."},
        {"the swap's rename not permitted", "", [](auto& c) { c.rename = faults::rename_fails<EPERM>; },
         "Cannot replace {dir}/lanewatch: permission denied.\n", "or move lanewatch somewhere you own."},
    };
    // The table of calls is shared by the whole process, so the real ones have to come back
    // however this test is left; later tests would otherwise fail for no visible reason.
    struct Restore {
        ~Restore() { platform::posix::file_calls() = platform::posix::system_file_calls(); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Demo server(demo());  // a tar.gz with a checksum file: a download, then an unpacked program
        // The target is set before the calls are replaced, since the replacements read it on their
        // first use.
        faults::target = c.file;
        c.inject(platform::posix::file_calls());
        auto o = run(server.url());
        platform::posix::file_calls() = platform::posix::system_file_calls();
        ASSERT_FALSE(o.result) << o.out;
        std::string start = c.message_start;
        // The folder has a different name in each run. Every row contains the mark of 5
        // characters, which the replacement relies on.
        start.replace(start.find("{dir}"), 5, dir_.path().string());
        const std::string& message = o.result.error().message();
        EXPECT_TRUE(message.starts_with(start)) << message;
        EXPECT_TRUE(message.ends_with(c.message_end)) << message;
        // The first and the last occurrence are the same place, so the path is there once. A
        // message put together from two layers could easily name it twice.
        EXPECT_EQ(message.find(dir_.path().string()), message.rfind(dir_.path().string())) << "the path once: " << message;
        expect_untouched();
    }
}

TEST_F(UpdateRun, RefusesWhatIsNotTheReleasesProgram) {
    std::string object = kNew;
    // Byte 16 is the low byte of the file type. The rest of the header stays that of a working
    // program, so only the type can be the reason for refusing it.
    object[16] = 1;  // ET_REL: an object file
    struct Case {
        const char* name;
        std::string program;
        std::string message;  // its start; the message ends "; nothing was changed."
    };
    // The start all messages share. The name has no archive ending because the rows are served
    // unpacked.
    const std::string from = "The lanewatch taken from lanewatch-1.4.0-linux-x86_64 ";
    // The first two rows fail on the file's header; the rows with a reported exit, signal or time
    // limit show that the program was started. The last row expects only the shared start, because
    // how a program cut to a third fails is up to the system.
    const Case cases[] = {
        {"html", "<html><body>Sign in to download</body></html>", from + "is not a Linux x86-64 program"},
        {"object file", object, from + "is not a Linux x86-64 program"},
        {"another version", program_for("1.3.9"),
         from + "answers --version with \"lanewatch 1.3.9\" (exit status 0), not \"lanewatch 1.4.0\""},
        {"a program that says nothing", read(LANEWATCH_STUB_PROGRAM) + "\n#nothing\n",
         from + "answers --version with \"\" (exit status 1), not \"lanewatch 1.4.0\""},
        {"hangs", read(LANEWATCH_STUB_PROGRAM) + "\n#hang\n", from + "did not answer --version within 1 s"},
        {"crashes", read(LANEWATCH_STUB_PROGRAM) + "\n#crash\n", from + "was ended by signal 6"},
        {"a third of the program", kNew.substr(0, kNew.size() / 3), from},
    };
    for (const auto& c : cases) {
        SetUp();
        DemoConfig d = demo();
        // Served as it is, so the bytes of each row are the downloaded file itself.
        d.packaging = Packaging::Plain;
        d.program = bytes_of(c.program);
        Demo server(d);
        auto cfg = config(server.url());
        // Keeps the hanging program from holding up the test; the message names this limit as "1
        // s".
        cfg.version_check_limit = std::chrono::seconds(1);
        std::istringstream in("y\n");
        std::ostringstream out;
        auto result = install_latest_release(cfg, in, out, false);
        ASSERT_FALSE(result) << c.name;
        EXPECT_TRUE(result.error().message().starts_with(c.message)) << c.name << ": " << result.error().message();
        // Each refusal ends by saying that the installed copy is still as it was.
        EXPECT_TRUE(result.error().message().ends_with("; nothing was changed.")) << c.name << ": " << result.error().message();
        expect_untouched();
    }
}

// The release list and a file named by it, served as given: the file by a peer that may end
// its body only by closing the connection; a signature file, when given, by this server.
class HandMadeRelease {
public:
    // The default name has no archive ending, so the file counts as the program itself. Digest and
    // signature are optional, and without them the list has no entry for either.
    HandMadeRelease(const std::string& file_url, std::optional<std::string> digest, std::string name = "lanewatch-linux-x86_64",
                    std::string tag = "v1.4.0", std::optional<std::string> signature = std::nullopt)
        : signature_(std::move(signature)), server_(testkit::LoopbackServer::http()) {
        // The handler reads body_ when a request comes, not when the route is made, so the list
        // can be filled in later.
        server_->routes().Get("/api/v1/repos/quillon/lanewatch/releases",
                              [this](const httplib::Request&, httplib::Response& res) {
                                  res.set_content(body_, "application/json");
                              });
        server_->routes().Get("/signature", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(signature_.value_or(""), "application/octet-stream");
        });
        // The signature's URL contains the server's own port, which it takes from url(), so the
        // list is put together once the server is running.
        server_->start();
        // Written before any client can ask for it.
        nlohmann::json asset = {{"name", name}, {"browser_download_url", file_url}};
        // The key is left out entirely when there is no digest, which is different from a digest
        // that is empty.
        if (digest) asset["digest"] = *digest;
        nlohmann::json assets = nlohmann::json::array({asset});
        if (signature_) assets.push_back({{"name", name + ".minisig"}, {"browser_download_url", url() + "/signature"}});
        const nlohmann::json list = nlohmann::json::array(
            {{{"tag_name", tag}, {"created_at", "2026-01-01T00:00:00Z"}, {"assets", assets}}});
        body_ = list.dump();
    }
    std::string url() const { return server_->base_url(); }

private:
    // Read by the handlers, as is signature_. Both stand above the server, which is therefore
    // destroyed first and can no longer read them.
    std::string body_;
    std::optional<std::string> signature_;
    std::unique_ptr<testkit::LoopbackServer> server_;
};

// The hash of a complete text in hex digits, for the digests that the hand-made releases carry.
std::string sha256_of(const std::string& bytes) {
    auto h = platform::Sha256::create();
    h->update(bytes);
    return h->hex_digest();
}

TEST_F(UpdateRun, ABodyWithoutAMarkedEndNeedsAChecksum) {
    // A third of the file still begins with a valid header, so the header check alone could take
    // it for the program.
    const std::string third = kNew.substr(0, kNew.size() / 3);
    struct Case {
        const char* name;
        std::string body;
        bool digest;
        const char* message_start;  // nullptr: installed
    };
    // The same text is expected for the part and for the whole file: without a length the two look
    // alike to the client, so neither is installed.
    const char* unmarked =
        "The download of lanewatch-linux-x86_64 ended where the server closed the connection, with no declared "
        "length and no checksum to show that it is complete; nothing was changed.";
    // The digest is what decides. The whole file passes with it, and the part fails as a mismatch
    // and not as an unmarked end.
    const Case cases[] = {
        {"a third, no checksum", third, false, unmarked},
        {"whole, no checksum", kNew, false, unmarked},
        {"whole, with its digest", kNew, true, nullptr},
        {"a third, with the whole file's digest", third, true, "The download of lanewatch-linux-x86_64 does not match"},
    };
    for (const auto& c : cases) {
        SetUp();
        // The answer has no Content-Length and is HTTP/1.0, so closing the connection is the only
        // sign that the body is over.
        testing::RawHttpServer file("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" + c.body);
        // The digest is that of the whole program in every row that has one, also where only a
        // third is sent.
        HandMadeRelease release(file.url(), c.digest ? std::optional("sha256:" + sha256_of(kNew)) : std::nullopt);
        auto o = run(release.url());
        if (c.message_start == nullptr) {
            ASSERT_TRUE(o.result) << c.name << ": " << o.result.error().message();
            EXPECT_EQ(read(exe_), kNew);
        } else {
            ASSERT_FALSE(o.result) << c.name;
            EXPECT_TRUE(o.result.error().message().starts_with(c.message_start)) << c.name << ": " << o.result.error().message();
            expect_untouched();
        }
    }
}

// A signature, like a checksum, tells the whole file from a part of it.
TEST_F(UpdateRun, ABodyWithoutAMarkedEndIsWholeWhenItsSignatureHolds) {
    // Called for what it does to the fixture: config() now trusts the test key. The demo settings
    // it returns are not needed here.
    trust_test_key(demo());
    // The signed comment names the version and the file. Both have to match the release below, or
    // the signature would be refused for that reason instead.
    const std::string signature = demo_release::minisign(std::filesystem::path(LANEWATCH_TEST_KEYS_DIR) / "release-test.key",
                                                         kNew, "lanewatch 1.4.0 lanewatch-linux-x86_64");
    for (const bool whole : {true, false}) {
        SetUp();
        testing::RawHttpServer file("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n" +
                                    (whole ? kNew : kNew.substr(0, kNew.size() / 3)));
        // There is no digest, so the signature is the only proof that the file is complete.
        HandMadeRelease release(file.url(), std::nullopt, "lanewatch-linux-x86_64", "v1.4.0", signature);
        auto o = run(release.url());
        if (whole) {
            ASSERT_TRUE(o.result) << o.result.error().message();
            EXPECT_EQ(read(exe_), kNew);
        } else {
            ASSERT_FALSE(o.result);
            // The part is refused because the signature does not fit it, so the message is about
            // the signature and says nothing of a missing length.
            EXPECT_NE(o.result.error().message().find("the file is not the one key FA47B6358E6F5593 signed"), std::string::npos)
                << o.result.error().message();
            expect_untouched();
        }
    }
}

// A digest that is there but not a SHA-256 cannot verify anything: nothing is installed.
TEST_F(UpdateRun, AMalformedDigestRefusesTheUpdate) {
    const std::string hex = sha256_of(kNew);
    std::string upper = hex;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Close misses of the right form: spaces, an extra character, other algorithms, and a text
    // with a terminal escape in it.
    const std::string bad_digests[] = {"SHA256:" + hex + " ", "sha256: " + hex, "sha256:" + hex + " ",
                                       "sha512:" + hex + hex, "sha256:" + hex + "x", "md5:0123", "sha256:\x1b[8m"};
    for (const std::string& bad : bad_digests) {
        SetUp();
        DemoConfig d = demo();
        d.checksum = Checksum::Digest;
        // Takes the place of the digest the demo would have worked out itself.
        d.digest_text = bad;
        Demo server(d);
        auto o = run(server.url());
        ASSERT_FALSE(o.result) << bad;
        EXPECT_TRUE(o.result.error().message().starts_with("The release gives lanewatch-1.4.0-linux-x86_64.tar.gz the digest \""))
            << o.result.error().message();
        EXPECT_TRUE(o.result.error().message().ends_with(
            "\", which is not a SHA-256 (sha256: and 64 hex digits): it cannot be verified, so nothing was changed."))
            << o.result.error().message();
        // The message quotes the digest, which is the server's text, so the escape must have been
        // taken out of it.
        EXPECT_EQ(o.result.error().message().find('\x1b'), std::string::npos);
        // The refusal comes before the question: the user is not asked to agree to something that
        // cannot be done.
        EXPECT_EQ(o.out.find("Do you want to continue?"), std::string::npos);
        expect_untouched();
    }
    // The name and the digits in either case are the same digest.
    SetUp();
    DemoConfig d = demo();
    d.checksum = Checksum::Digest;
    d.packaging = Packaging::Plain;
    // The opposite of the rows above: capitals in the name and in all the digits still verify and
    // install.
    d.digest_text = "SHA256:" + upper;
    Demo server(d);
    auto o = run(server.url());
    ASSERT_TRUE(o.result) << o.result.error().message();
    EXPECT_NE(o.out.find("Checksum verified."), std::string::npos);
    EXPECT_EQ(read(exe_), kNew);
}

TEST_F(UpdateRun, DraftsAndPreReleasesAreSkipped) {
    // Both settings put a newer release, marked as a draft or a pre-release, in front of 1.4.0. A
    // run from 1.3.3 has to look past it.
    for (Fault fault : {Fault::Draft, Fault::PreRelease}) {
        SetUp();
        DemoConfig d = demo();
        d.fault = fault;
        Demo server(d);
        // The check comes before the install because it changes nothing, so both entry points see
        // the same starting state.
        EXPECT_EQ(check_latest_release(config(server.url())), "1.4.0");
        auto o = run(server.url());
        ASSERT_TRUE(o.result) << o.result.error().message();
        EXPECT_NE(o.out.find("Latest release: v1.4.0\n"), std::string::npos) << o.out;
        EXPECT_EQ(read(exe_), kNew);
        // A pre-release is offered to a pre-release; a draft never.
        auto pre = config(server.url());
        pre.current_version = "1.4.0-rc.1";
        // From 1.4.0-rc.1 the pre-release 1.4.1 is on offer. With the draft in its place the
        // answer is 1.4.0, which is newer than its own release candidate.
        EXPECT_EQ(check_latest_release(pre), fault == Fault::PreRelease ? std::optional<std::string>("1.4.1") : "1.4.0");
    }
}

TEST_F(UpdateRun, ServerTextIsShownOnOneLineWithoutControlCharacters) {
    DemoConfig d = demo();
    d.fault = Fault::HostileText;
    Demo server(d);
    // Only the printed text matters, so the answer is no and nothing is downloaded.
    auto o = run(server.url(), "n\n");
    EXPECT_EQ(o.out.find('\x1b'), std::string::npos) << o.out;
    // The release's name contains a line of its own that begins with "Download:". Counting such
    // lines shows whether it could pass for the real one.
    int download_lines = 0;
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) download_lines += line.starts_with("Download:");
    EXPECT_EQ(download_lines, 1) << o.out;
    // The bytes EF BF BD are the replacement character U+FFFD in UTF-8, in the place of the line
    // break. The literal is split because the D of "Download" is a hex digit and would be taken
    // into the escape before it.
    EXPECT_NE(o.out.find("New release:  lanewatch 1.4.0\xEF\xBF\xBD" "Download:"), std::string::npos) << o.out;

    // A tag that is no version, with escapes, reaches the message replaced.
    SetUp();
    // Nothing needs to answer at the file's URL, since the tag is refused before any download.
    HandMadeRelease release("http://127.0.0.1:9/f", std::nullopt, "lanewatch-linux-x86_64", "v1.4\x1b[2J\n");
    auto tag = run(release.url());
    ASSERT_FALSE(tag.result);
    // Both the escape and the line break are gone. The next check shows one replacement character
    // for each, with the harmless "[2J" left as text.
    EXPECT_EQ(tag.result.error().message().find_first_of("\x1b\n"), std::string::npos) << tag.result.error().message();
    EXPECT_TRUE(tag.result.error().message().starts_with("The latest release's tag \"v1.4\xEF\xBF\xBD[2J\xEF\xBF\xBD\""))
        << tag.result.error().message();
}

// Answers cut off or over a cap came from a server that was reached: they say what happened.
TEST_F(UpdateRun, AnswersThatCannotBeReadAreNotUnreachable) {
    auto server = testkit::LoopbackServer::http();
    // Spaces between brackets are a valid empty list, so the size is the only thing wrong with
    // this answer.
    const std::string big(MAX_LIST_PAGE_BYTES + 1, ' ');
    server->routes().Get("/api/v1/repos/quillon/lanewatch/releases", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("[" + big + "]", "application/json");
    });
    server->start();
    auto o = run(server->base_url());
    ASSERT_FALSE(o.result);
    EXPECT_EQ(o.result.error().message(), "Reading the release list " + server->base_url() +
                                    "/api/v1/repos/quillon/lanewatch/releases failed after the server answered: "
                                    "response body larger than the limit of 4194304 bytes");

    // An oversized checksum file.
    auto files = testkit::LoopbackServer::http();
    files->routes().Get("/f.sha256", [](const httplib::Request&, httplib::Response& res) {
        // 70000 bytes is just over the limit of 65536 for a checksum file, which normally holds a
        // line or two.
        res.set_content(std::string(70000, 'a'), "text/plain");
    });
    files->start();
    auto list = testkit::LoopbackServer::http();
    // The server has no route for the program at /f. The expected message is about the checksum
    // file, so that one is fetched first and its failure ends the run.
    const std::string body = R"([{"tag_name":"v1.4.0","created_at":"x","assets":[
        {"name":"lanewatch-linux-x86_64","browser_download_url":")" + files->base_url() + R"(/f"},
        {"name":"lanewatch-linux-x86_64.sha256","browser_download_url":")" + files->base_url() + R"(/f.sha256"}]}])";
    list->routes().Get("/api/v1/repos/quillon/lanewatch/releases", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
    list->start();
    o = run(list->base_url());
    ASSERT_FALSE(o.result);
    EXPECT_EQ(o.result.error().message(), "The download of lanewatch-linux-x86_64.sha256 failed after the server answered: the "
                                "file is larger than the limit of 65536 bytes");
    expect_untouched();
}

TEST_F(UpdateRun, APlainHttpServerIsSaidSo) {
    // The server has nothing newer, so the run ends early; the note has to be printed even then.
    Demo server(demo("1.3.3"));
    auto o = run(server.url());
    ASSERT_TRUE(o.result);
    EXPECT_NE(o.out.find("Note: the release server " + server.url() +
                         " is not reached over https: what it sends, checksums included, is not protected on the way.\n"),
              std::string::npos)
        << o.out;
}

TEST_F(UpdateRun, ServerFailuresNameTheServerAndTheDefault) {
    DemoConfig d = demo();
    // The server is there and answers, but with 404 for the list. The expected text therefore says
    // that waiting is unlikely to help, unlike the one for a refused connection below.
    d.fault = Fault::ListNotFound;
    Demo server(d);
    auto o = run(server.url());
    ASSERT_FALSE(o.result);
    EXPECT_EQ(o.result.error().message(),
              "The update server at " + server.url() + " returned an error: HTTP status 404 for " + server.url() +
                  "/api/v1/repos/quillon/lanewatch/releases\n"
                  "That usually means the release index is missing rather than the server being down, so waiting is "
                  "unlikely to help.\n"
                  "Your installed copy is unaffected — download manually from https://releases.lanewatch.app.");

    // A port nobody listens on, so the connection is refused at once and the test does not have to
    // wait for a timeout.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testkit::unused_port());
    o = run(refused);
    ASSERT_FALSE(o.result);
    // What follows the library's "Couldn't connect" is not compared, only the start and the advice
    // at the end.
    EXPECT_TRUE(o.result.error().message().starts_with("Could not reach the update server at " + refused + ": Couldn't connect"))
        << o.result.error().message();
    EXPECT_TRUE(o.result.error().message().ends_with(
        "\nReleases are self-hosted, so this is usually a temporary outage rather than a problem with your install.\n"
        "Nothing is wrong with the copy you have — try again later, or download manually from "
        "https://releases.lanewatch.app."))
        << o.result.error().message();
    expect_untouched();
}

TEST_F(UpdateRun, ASignedBuildInstallsOnlyWhatItsKeySignedForThisVersionAndFile) {
    // The part common to the three refusals of a signature that is there: the signature file and
    // the file it should cover.
    const std::string sig = "lanewatch-1.4.0-linux-x86_64.tar.gz.minisig does not vouch for "
                            "lanewatch-1.4.0-linux-x86_64.tar.gz: ";
    struct Case {
        Fault fault;
        std::string message;  // empty: installed
    };
    // A trusted key alone is not enough. In the last row the signature is good but was made for
    // 0.9.1, and it is refused because the signed text has to name this version and this file; an
    // old release cannot be passed off as the new one. The wrong key is reported by both ids.
    const Case cases[] = {
        {Fault::None, ""},
        {Fault::Unsigned, "Release v1.4.0 offers no signature for lanewatch-1.4.0-linux-x86_64.tar.gz "
                          "(lanewatch-1.4.0-linux-x86_64.tar.gz.minisig); this build installs only releases signed "
                          "with key FA47B6358E6F5593, so nothing was changed."},
        {Fault::WrongKey, "The signature " + sig + "it was made with key EAB12C9086E423E5, which this build does not "
                          "trust (it trusts key FA47B6358E6F5593); nothing was changed."},
        {Fault::Tampered, "The signature " + sig + "the file is not the one key FA47B6358E6F5593 signed; nothing was "
                          "changed."},
        {Fault::OtherVersion, "The signature " + sig + "it is signed as \"lanewatch 0.9.1 "
                              "lanewatch-1.4.0-linux-x86_64.tar.gz\", not \"lanewatch 1.4.0 "
                              "lanewatch-1.4.0-linux-x86_64.tar.gz\"; nothing was changed."},
    };
    for (const auto& c : cases) {
        SetUp();
        DemoConfig d = trust_test_key(demo());
        d.fault = c.fault;
        Demo server(d);
        auto o = run(server.url());
        if (c.message.empty()) {
            ASSERT_TRUE(o.result) << o.result.error().message();
            EXPECT_NE(o.out.find("Signature:    lanewatch-1.4.0-linux-x86_64.tar.gz.minisig, required from key "
                                 "FA47B6358E6F5593\n"),
                      std::string::npos)
                << o.out;
            // Verified before the new program is ever started, and the user is told it will be.
            const auto verified = o.out.find("Signature: verified (key FA47B6358E6F5593)\n");
            const auto told = o.out.find("Running the new lanewatch once with --version to check that it is v1.4.0\n");
            ASSERT_NE(verified, std::string::npos) << o.out;
            // The position in the output gives the order: the line about the signature comes
            // before the line about starting the program.
            EXPECT_LT(verified, told) << o.out;
            EXPECT_EQ(read(exe_), kNew);
            continue;
        }
        ASSERT_FALSE(o.result) << static_cast<int>(c.fault);
        EXPECT_EQ(o.result.error().message(), c.message);
        // A file whose signature fails must not be started, not even to ask for its version.
        EXPECT_EQ(o.out.find("Running the new"), std::string::npos);
        expect_untouched();
    }
}

// A legacy (unhashed) signature covers the file itself; the demo serves the one it finds.
TEST_F(UpdateRun, ALegacySignatureIsCheckedAgainstTheWholeFile) {
    // Takes the place of a folder of finished release files. The demo hands out what lies there
    // instead of packing and signing a program itself.
    testkit::ScratchDir dist;
    const std::string name = "lanewatch-1.4.0-linux-x86_64";
    std::ofstream(dist.path() / name, std::ios::binary) << kNew;
    DemoConfig d = trust_test_key(demo());
    // The last argument asks for the legacy kind, which signs the file's bytes and not their hash.
    // The client therefore needs the whole file to check it.
    std::ofstream(dist.path() / (name + ".minisig"), std::ios::binary)
        << demo_release::minisign(*d.signing_key, kNew, "lanewatch 1.4.0 " + name, true);
    d.dist = dist.path();
    Demo server(d);
    auto o = run(server.url());
    ASSERT_TRUE(o.result) << o.result.error().message();
    EXPECT_NE(o.out.find("Signature: verified (key FA47B6358E6F5593)"), std::string::npos) << o.out;
    EXPECT_EQ(read(exe_), kNew);
}

// A build that trusts no key takes a release as it did before signatures: it does not even
// fetch them, and a signature by a stranger changes nothing.
TEST_F(UpdateRun, ABuildWithoutAKeyIgnoresSignatures) {
    DemoConfig d = trust_test_key(demo());
    // The demo goes on signing with the keys set above while the client trusts none, which is the
    // combination under test.
    trusted_.clear();
    d.fault = Fault::WrongKey;
    Demo server(d);
    auto o = run(server.url());
    ASSERT_TRUE(o.result) << o.result.error().message();
    EXPECT_EQ(o.out.find("Signature"), std::string::npos) << o.out;
    // The record of the server shows that the signature was not fetched, which the output alone
    // could not prove.
    for (const auto& path : server.paths()) EXPECT_FALSE(path.ends_with(".minisig")) << path;
}

// The start-up check names only a release --update would install: signed, where that is required.
TEST_F(UpdateRun, ASignedBuildsStartupCheckSkipsUnsignedReleases) {
    DemoConfig d = trust_test_key(demo());
    d.fault = Fault::Unsigned;
    Demo unsigned_server(d);
    // The list does have a newer release, but a signed build could not install it, so the check
    // says nothing.
    EXPECT_EQ(check_latest_release(config(unsigned_server.url())), std::nullopt);
    // The same settings with the signature back: the missing signature was the only reason for the
    // silence above.
    d.fault = Fault::None;
    Demo signed_server(d);
    EXPECT_EQ(check_latest_release(config(signed_server.url())), "1.4.0");
}

TEST_F(UpdateRun, ADigestAndAChecksumFileThatDisagreeStopTheUpdate) {
    DemoConfig d = demo();
    // The same hash is given twice, in the list and as a file beside the download.
    d.checksum = Checksum::Both;
    {
        Demo agreeing(d);
        auto o = run(agreeing.url());
        ASSERT_TRUE(o.result) << o.result.error().message();
        // When both agree, the output names both as the source of the checksum.
        EXPECT_NE(o.out.find("Checksum:     SHA-256 from lanewatch-1.4.0-linux-x86_64.tar.gz.sha256 and the release "
                             "record\n"),
                  std::string::npos)
            << o.out;
    }
    SetUp();
    // Replaces only the digest in the list, so the checksum file still has the right hash. Neither
    // source is preferred over the other: the difference alone stops the run, although the file
    // itself is good.
    d.digest_text = "sha256:" + std::string(64, '0');
    Demo disagreeing(d);
    auto o = run(disagreeing.url());
    ASSERT_FALSE(o.result);
    EXPECT_TRUE(o.result.error().message().starts_with("The release record gives lanewatch-1.4.0-linux-x86_64.tar.gz the SHA-256 "
                                             "0000000000000000000000000000000000000000000000000000000000000000, but "
                                             "lanewatch-1.4.0-linux-x86_64.tar.gz.sha256 says "))
        << o.result.error().message();
    expect_untouched();
}

TEST_F(UpdateRun, NoAssetForThisPlatformWhileTheCheckLooksFurther) {
    DemoConfig d = demo();
    // The newest release is built for another platform only, and 1.4.0 comes after it in the list.
    d.other_platform = 1;
    Demo server(d);
    auto o = run(server.url());
    ASSERT_FALSE(o.result);
    EXPECT_EQ(o.result.error().message(),
              "The latest release has no asset for this platform (linux-x86_64).\n"
              "It may still be building — try again in a few minutes.");
    expect_untouched();
    // The same list gives two answers: the update stops at the newest release and says so, the
    // check goes on to the one it could install.
    EXPECT_EQ(check_latest_release(config(server.url())), "1.4.0");
}

TEST_F(UpdateRun, StartupCheckFollowsPagesWithinItsCap) {
    // With 2 releases on a page and 5 for another platform in front, 1.4.0 is the sixth and
    // therefore the last on page 3.
    DemoConfig d = demo();
    d.page_size = 2;
    d.other_platform = 5;  // pages 1 and 2 and half of 3 are for another platform
    Demo server(d);
    EXPECT_EQ(check_latest_release(config(server.url())), "1.4.0");
    // Three requests are just enough to reach it; the check reads no page beyond the one with the
    // answer.
    EXPECT_EQ(server.list_requests(), 3);
    auto capped = config(server.url());
    // The cap ends the search one page too early, so the check finds nothing. The count goes from
    // 3 to 5, so exactly two pages were read.
    capped.max_pages = 2;
    EXPECT_EQ(check_latest_release(capped), std::nullopt);
    EXPECT_EQ(server.list_requests(), 5);
}

// The pages of a list come from its own origin: a next link elsewhere is not followed.
TEST_F(UpdateRun, StartupCheckFollowsNoLinkToAnotherOrigin) {
    DemoConfig d = demo();
    d.page_size = 2;
    // Page 1 holds two releases for another platform, so the answer could only come from a further
    // page.
    d.other_platform = 3;
    d.fault = Fault::ForeignNext;
    Demo server(d);
    EXPECT_EQ(check_latest_release(config(server.url())), std::nullopt);
    // One request shows that the link was dropped and not replaced by a guess at the next page.
    EXPECT_EQ(server.list_requests(), 1);
}

// The check runs at start-up, where a message would only be in the way. Nothing newer, a 404, a
// refused connection, a tag that is no version and a server that never answers all give the same
// empty result.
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
    // Shortened so that the test waits a second. The limit of ten seconds below leaves room for a
    // slow machine and still shows that the wait has an end.
    c.check_deadline = std::chrono::seconds(1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(check_latest_release(c), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(UpdateRun, BaseUrlFromTheEnvironmentVerbatim) {
    ::unsetenv("LANEWATCH_UPDATE_HOST");
    EXPECT_EQ(update_base_url(), kDefault);
    ::setenv("LANEWATCH_UPDATE_HOST", "", 1);
    // Set but empty counts as not set.
    EXPECT_EQ(update_base_url(), kDefault);
    ::setenv("LANEWATCH_UPDATE_HOST", "http://127.0.0.1:9/x\xff", 1);
    EXPECT_EQ(update_base_url(), kDefault);  // not valid UTF-8
    Demo server(demo());
    ::setenv("LANEWATCH_UPDATE_HOST", (server.url() + "/").c_str(), 1);
    // The slash at the end is kept, and it leads to a path with two slashes. The demo does not
    // serve that path, so the check below finds no release.
    EXPECT_EQ(update_base_url(), server.url() + "/");
    EXPECT_EQ(check_latest_release(config(update_base_url())), std::nullopt);  // the demo has no "//api" route
    ::unsetenv("LANEWATCH_UPDATE_HOST");
    // front() needs at least one entry, so the test stops here if no request came.
    ASSERT_FALSE(server.paths().empty());
    // The path is recorded before the routes are looked at, so even a request that nothing answers
    // is in the record.
    EXPECT_EQ(server.paths().front(), "//api/v1/repos/quillon/lanewatch/releases");
}

TEST_F(UpdateRun, AListReadOverHttpsVouchesOnlyForHttpsFiles) {
    // Two servers, because the list and the file have to differ in scheme: this one serves the
    // file over http and the other the list over https.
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
    // The test server has its own certificate. Without naming it here the connection would fail
    // before the list is read, and the refusal under test would not be reached.
    c.ca_file = cert->cert_file.string();
    std::istringstream in("y\n");
    std::ostringstream out;
    auto result = install_latest_release(c, in, out, false);
    ASSERT_FALSE(result);
    // The list came over a protected connection, but a file over http could be changed on the way,
    // so the download is refused before it begins.
    EXPECT_EQ(result.error().message(), "Refusing to download " + files->base_url() +
                                  "/f over plain http from a release server reached over https.");
    expect_untouched();
}

// The files whose names begin with the prefix, in sorted order because files_in sorts them.
std::vector<std::string> named(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& n : files_in(dir)) {
        if (n.starts_with(prefix)) out.push_back(n);
    }
    return out;
}

// Only what this updater makes on this system goes, and only once its run has ended: a
// live run's files stay, a killed run's go at once, links are never followed or removed.
TEST_F(UpdateRun, LeftoversOfEndedRunsAreRemoved) {
    const auto dir = dir_.path();
    // A download just like that of a running update, made with the updater's own functions. The
    // test keeps it open until the end, and that is what makes it live.
    auto live = platform::NewFile::create_unique(dir, download_stem(exe_));
    ASSERT_TRUE(live);
    ASSERT_TRUE(live->write(std::string_view("still downloading")));
    // Makes the live file an hour old, so a cleanup that went by age would remove it.
    std::filesystem::last_write_time(live->path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // Names with and without a suffix belong to the updater. No process holds them, so they go
    // although they were made a moment ago.
    for (const char* name : {"lanewatch.download", "lanewatch.new", "lanewatch.download-0123abcd", "lanewatch.new-77"}) {
        std::ofstream(dir / name) << "left by a killed run";  // held by nobody, however young
    }
    // Names that come close to the updater's: "lanewatch.downloads" begins like a download but has
    // no hyphen after the word, so it must stay.
    for (const char* name : {"lanewatch.old", "lanewatch.old.3", "lanewatch.downloads", "notes.txt"}) {
        std::ofstream(dir / name) << "the user's";
    }
    // Lies outside the scratch folder and carries that folder's name, so two tests running side by
    // side do not share it.
    const auto outside = dir_.path().parent_path() / ("lanewatch-leftover-target-" + dir.filename().string());
    std::ofstream(outside) << "not ours";
    // Both links have names that the cleanup would match. One leads to a file of somebody else,
    // the other to nothing; neither may be followed or removed.
    std::filesystem::create_symlink(outside, dir / "lanewatch.new-link");
    std::filesystem::create_symlink(dir / "gone", dir / "lanewatch.download-dangling");

    remove_update_leftovers(exe_);

    EXPECT_TRUE(std::filesystem::exists(live->path()));
    const std::vector<std::string> downloads = {live->path().filename().string(), "lanewatch.download-dangling",
                                                "lanewatch.downloads"};
    // The live file's suffix is not known beforehand, so the expected names are sorted here to
    // match the order of named().
    auto sorted = downloads;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(named(dir, "lanewatch.download"), sorted);
    EXPECT_EQ(named(dir, "lanewatch.new"), std::vector<std::string>{"lanewatch.new-link"});
    // There is no moved-aside program on this system: such names are the user's.
    EXPECT_TRUE(std::filesystem::exists(dir / "lanewatch.old"));
    EXPECT_TRUE(std::filesystem::exists(dir / "lanewatch.old.3"));
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
    // Removing or emptying the file through the link would show here.
    EXPECT_EQ(read(outside), "not ours");
    // The file is not in the scratch folder, so the test removes it itself.
    std::filesystem::remove(outside);
    EXPECT_EQ(read(exe_), kOld);
}

// A run suspended mid-download (its file looking abandoned by age) while a second run
// updates: each installs only the file it verified itself.
TEST_F(UpdateRun, TwoRunsEachInstallWhatTheyVerified) {
    // The extra text comes after the version line, so both programs still answer 1.4.0 but differ
    // in their bytes. That shows which run's file is in place.
    const std::string first_program = kNew + "first run's build";
    const std::string second_program = kNew + "second run's build";
    DemoConfig slow = demo();
    slow.packaging = Packaging::Plain;
    // 400000 extra bytes at 400000 a second keep the first download going for more than a second,
    // long enough for the second run to work in between.
    slow.program = bytes_of(first_program + std::string(400000, '.'));
    slow.fault = Fault::Slow;
    slow.slow_bytes_per_second = 400000;
    Demo slow_server(slow);
    DemoConfig fast = demo();
    fast.packaging = Packaging::Plain;
    fast.program = bytes_of(second_program);
    Demo fast_server(fast);

    Outcome first;
    // The thread writes to `first`, which is read only after the join.
    std::thread first_run([&] { first = run(slow_server.url()); });
    std::vector<std::string> downloads;
    // Waits up to 3 seconds (300 times 10 ms) for the first run's file to appear, so the second
    // run is sure to find it there.
    for (int i = 0; i < 300 && downloads.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        downloads = named(dir_.path(), "lanewatch.download");
    }
    ASSERT_EQ(downloads.size(), 1u);
    // Makes the file look abandoned while its run is still writing, which would tempt a cleanup
    // that goes by age.
    std::filesystem::last_write_time(dir_.path() / downloads.front(),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(20));
    // Runs to its end in the same folder while the first is still downloading, so it has to use a
    // file of its own and leave the other alone.
    auto second = run(fast_server.url());
    first_run.join();
    ASSERT_TRUE(second.result) << second.result.error().message();
    ASSERT_TRUE(first.result) << first.result.error().message();
    EXPECT_NE(first.out.find("Checksum verified."), std::string::npos);
    // The slow run finishes last, so its program is the one that stays. It is complete and equal
    // to what that run verified, with nothing of the second program in it.
    EXPECT_EQ(read(exe_), first_program + std::string(400000, '.'));
    // Neither run leaves a file of its own behind, nor one of the other's.
    EXPECT_EQ(files_in(dir_.path()), std::vector<std::string>{"lanewatch"});
}

}  // namespace
}  // namespace lanewatch::update
