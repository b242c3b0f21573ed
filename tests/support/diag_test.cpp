/*
 * Checks event reporting through a recorder that is installed for the whole program and can be
 * swapped or removed. Events sent by warn and info reach the recorder installed at that moment and
 * are dropped when there is none. One test reads the captured fields, one checks the exact text of
 * a formatted line, and one lets an environment variable choose a log file and reads it back.
 */
#include "support/diag.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testkit/testkit.hpp"

namespace lanewatch::diag {
namespace {

// Removes the recorder on every way out of a test, including the early return of a failed ASSERT,
// so that it can't leak into the next test.
struct RecorderGuard {
    ~RecorderGuard() { set_recorder(nullptr); }
};

TEST(Diag, CapturingRecorderSeesEventsOnlyWhileInstalled) {
    RecorderGuard guard;
    EXPECT_FALSE(enabled());
    warn("lanewatch::test", "dropped");

    auto capture = std::make_shared<CapturingRecorder>();
    set_recorder(capture);
    EXPECT_TRUE(enabled());
    const std::string owned = "owned";
    // The big value is 2^64 - 1, which fits no signed 64-bit type, so it comes out right only if
    // unsigned values keep their own path.
    warn("lanewatch::test", "kept", {{"count", 3}, {"ratio", 0.5}, {"ok", true}, {"name", owned}, {"big", 18446744073709551615ull}});
    info("lanewatch::test", "plain");
    set_recorder(nullptr);
    EXPECT_FALSE(enabled());
    info("lanewatch::test", "after");

    // The test's own shared_ptr keeps the capture readable after the recorder was removed.
    const auto events = capture->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].level, Level::Warn);
    EXPECT_EQ(events[0].target, "lanewatch::test");
    EXPECT_EQ(events[0].message, "kept");
    EXPECT_EQ(events[0].field("count"), "3");
    EXPECT_EQ(events[0].field("ratio"), "0.5");
    EXPECT_EQ(events[0].field("ok"), "true");
    EXPECT_EQ(events[0].field("name"), "owned");
    EXPECT_EQ(events[0].field("big"), "18446744073709551615");
    // A missing field reads as an empty string, not as an error.
    EXPECT_EQ(events[0].field("absent"), "");
    EXPECT_EQ(events[1].message, "plain");
    capture->clear();
    EXPECT_TRUE(capture->events().empty());
}

TEST(Diag, EventLineHasUtcTimeLevelTargetMessageAndQuotedStrings) {
    // 2024-05-01T12:34:56.000789Z
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1714566896)) +
                      std::chrono::microseconds(789);
    // The 789 microseconds must be padded to six digits, .000789. Strings are quoted and escaped
    // while numbers stay bare, and a control byte without a short escape is written in hex.
    const auto line = format_event_line(
        when, EventView{Level::Error, "lanewatch::ocr_task", "read failed",
                        {{"path", "C:\\x \"y\"\n"}, {"n", -4}, {"ctl", std::string_view("\x01", 1)}}});
    EXPECT_EQ(line,
              "2024-05-01T12:34:56.000789Z ERROR lanewatch::ocr_task: read failed "
              "path=\"C:\\\\x \\\"y\\\"\\n\" n=-4 ctl=\"\\x01\"\n");
}

TEST(Diag, FileRecorderFromTheEnvironmentAppendsLines) {
    RecorderGuard guard;
    testkit::ScratchDir dir;
    const auto path = dir.path() / "events.log";
    { std::ofstream(path) << "existing\n"; }

    ::setenv("LANEWATCH_LOG", path.c_str(), 1);
    ASSERT_TRUE(install_recorder_from_env());
    info("lanewatch::test", "one", {{"k", "v"}});
    warn("lanewatch::test", "two");
    set_recorder(nullptr);  // closes the file

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "existing");
    // The search starts at the Z that ends the time, because the time itself differs on each run.
    EXPECT_NE(lines[1].find("Z INFO lanewatch::test: one k=\"v\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("Z WARN lanewatch::test: two"), std::string::npos) << lines[2];

    ::setenv("LANEWATCH_LOG", (dir.path() / "missing" / "x.log").c_str(), 1);
    // The parent directory doesn't exist, so the file can't be opened: the call reports failure
    // and leaves no recorder installed.
    EXPECT_FALSE(install_recorder_from_env());
    EXPECT_FALSE(enabled());
    ::unsetenv("LANEWATCH_LOG");
    // With the variable unset there is nothing to install, which counts as success.
    EXPECT_TRUE(install_recorder_from_env());
    EXPECT_FALSE(enabled());
}

}  // namespace
}  // namespace lanewatch::diag
