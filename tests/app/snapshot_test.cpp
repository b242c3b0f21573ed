/*
 * Exercises turning a JSON document into text and saving it under a name made from the local time.
 * Saves go through save_snapshot_in with a chosen directory and time, except in the last test,
 * where save_snapshot uses the working directory. Results come back as one line of text, so
 * success and failure are told apart by its prefix. File contents and the number of directory
 * entries then show whether the save was whole and left nothing extra.
 */
#include "app/snapshot.hpp"
#include "testkit/scratch.hpp"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace lanewatch {
namespace {

namespace fs = std::filesystem;

using testkit::read_all;
using testkit::ScratchDir;

// std::tm counts years from 1900 and months from 0, so 2024 and 5 are stored as 124 and 4. mktime
// reads the fields in the machine's own time zone, so the expected file names do not depend on
// that zone.
std::chrono::system_clock::time_point local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 makes mktime work out whether daylight saving time applies on that date; a fixed 0 would
    // shift summer times by an hour in zones that observe it.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(SerializeSnapshot, PrettyPrintsSortedWithNumbersAsParsed) {
    // Keys arrive unsorted, and the numbers sit at the edges: 18446744073709551615 is the largest
    // unsigned 64-bit value, and 1.0 must not shrink to 1.
    const auto body = nlohmann::json::parse(
        R"({"zeta":{"b":[],"a":{}},"gameData":{"gameTime":0.1,"mapNumber":11,"big":18446744073709551615,)"
        R"("neg":-5,"whole":1.0,"tiny":1e-7},"Alpha":"é"})");
    const auto text = serialize_snapshot(body);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text,
              "{\n"
              "  \"Alpha\": \"é\",\n"
              "  \"gameData\": {\n"
              "    \"big\": 18446744073709551615,\n"
              "    \"gameTime\": 0.1,\n"
              "    \"mapNumber\": 11,\n"
              "    \"neg\": -5,\n"
              "    \"tiny\": 1e-07,\n"
              "    \"whole\": 1.0\n"
              "  },\n"
              "  \"zeta\": {\n"
              "    \"a\": {},\n"
              "    \"b\": []\n"
              "  }\n"
              "}");
    // Reads back to the same document, every float to the same bits.
    EXPECT_EQ(nlohmann::json::parse(*text), body);
}

TEST(SerializeSnapshot, RejectsStringsThatAreNotUtf8) {
    // The bytes 0xff and 0xfe never occur in UTF-8, so this string has no valid JSON form.
    nlohmann::json body = {{"name", std::string("\xff\xfe")}};
    const auto text = serialize_snapshot(body);
    ASSERT_FALSE(text.has_value());
    EXPECT_NE(text.error().message().find("UTF-8"), std::string::npos) << text.error().message();
    // rfind with position 0 tries a match only at the start, so a result of 0 means the text
    // begins with the prefix.
    EXPECT_EQ(save_snapshot_in(body, ScratchDir().path(), std::chrono::system_clock::now()).rfind("Save failed: ", 0), 0u);
}

TEST(SnapshotFileName, UsesLocalTimeZeroPadded) {
    EXPECT_EQ(snapshot_file_name(local_time(2024, 5, 7, 9, 3, 4)), "live-client-data-2024-05-07_09-03-04.json");
    EXPECT_EQ(snapshot_file_name(local_time(2024, 12, 17, 21, 59, 9)), "live-client-data-2024-12-17_21-59-09.json");
}

TEST(SaveSnapshot, WritesTheFileAndOverwritesWithinTheSameSecond) {
    ScratchDir dir;
    const auto when = local_time(2024, 5, 17, 21, 3, 9);
    const std::string name = "live-client-data-2024-05-17_21-03-09.json";

    const nlohmann::json first = {{"gameData", {{"gameTime", 1.5}}}, {"events", {{"Events", nlohmann::json::array()}}}};
    EXPECT_EQ(save_snapshot_in(first, dir.path(), when), "Saved live client data to " + name);
    EXPECT_EQ(read_all(dir.path() / name), first.dump(2));

    const nlohmann::json second = {{"gameData", {{"gameTime", 2}}}};
    // local_time gives whole seconds, so 400 ms later is still second 09: the name repeats and the
    // new text must replace the old.
    EXPECT_EQ(save_snapshot_in(second, dir.path(), when + std::chrono::milliseconds(400)),
              "Saved live client data to " + name);
    EXPECT_EQ(read_all(dir.path() / name), second.dump(2));
    EXPECT_EQ(dir.entries(), 1u);
}

TEST(SaveSnapshot, ReportsWriteFailuresWithTheSystemText) {
    ScratchDir dir;
    const auto when = local_time(2024, 5, 17, 21, 3, 9);
    const nlohmann::json body = {{"a", 1}};

#ifdef _WIN32
    EXPECT_EQ(save_snapshot_in(body, dir.path() / "missing", when), "Save failed: Path not found (os error 3)");
#else
    EXPECT_EQ(save_snapshot_in(body, dir.path() / "missing", when), "Save failed: No such file or directory");
#endif

    // A directory in the file's place cannot be replaced; nothing half-written is left.
    fs::create_directory(dir.path() / snapshot_file_name(when));
    const std::string blocked = save_snapshot_in(body, dir.path(), when);
    EXPECT_EQ(blocked.rfind("Save failed: ", 0), 0u) << blocked;
    // Asks only that some reason follows the prefix, without fixing its wording.
    EXPECT_GT(blocked.size(), std::string("Save failed: ").size());
    EXPECT_EQ(dir.entries(), 1u);

#ifndef _WIN32  // a read-only folder takes new files on Windows; root writes into them anyway
    if (geteuid() != 0) {
        ScratchDir locked;
        // Without the write permission the directory can be listed and entered, but no file can be
        // created in it.
        fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(save_snapshot_in(body, locked.path(), when), "Save failed: Permission denied");
    }
#endif
}

// Two instances saving in one directory within the same second: every save succeeds, and the
// published file is always one whole snapshot, never a mix or a part of one.
TEST(SaveSnapshot, ConcurrentSavesNeverPublishAPartialFile) {
    ScratchDir dir;
    const auto when = local_time(2024, 5, 17, 21, 3, 9);
    const fs::path target = dir.path() / snapshot_file_name(when);
    // 2000 events make the text large, which gives the reader a chance to catch a write halfway.
    // The fill letter keeps the two documents distinct.
    auto body_of = [](char fill) {
        nlohmann::json events = nlohmann::json::array();
        for (int i = 0; i < 2000; ++i) events.push_back({{"EventName", std::string(40, fill)}, {"EventID", i}});
        return nlohmann::json{{"events", {{"Events", events}}}};
    };
    const nlohmann::json bodies[2] = {body_of('a'), body_of('b')};
    // These two texts are the only non-empty contents the reader may see.
    const std::string texts[2] = {*serialize_snapshot(bodies[0]), *serialize_snapshot(bodies[1])};

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> torn{0};
    // Two threads run this, so 120 saves compete for one file name. Failures are counted in an
    // atomic and checked after the joins.
    auto saver = [&](int which) {
        for (int i = 0; i < 60; ++i) {
            if (save_snapshot_in(bodies[which], dir.path(), when).rfind("Saved", 0) != 0) ++failures;
        }
    };
    std::thread reader([&] {
        while (!done) {
            const std::string seen = read_all(target);
            // An empty text is not counted as torn, because the target does not exist until the
            // first save lands.
            if (!seen.empty() && seen != texts[0] && seen != texts[1]) ++torn;
        }
    });
    std::thread a(saver, 0), b(saver, 1);
    a.join();
    b.join();
    // Set only after both savers have finished, so the reader keeps looking until the last save is
    // over. Joining it makes its final count available to the checks.
    done = true;
    reader.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    const std::string last = read_all(target);
    EXPECT_TRUE(last == texts[0] || last == texts[1]);
    EXPECT_EQ(dir.entries(), 1u);  // no leftovers
}

// A symbolic link planted where the save writes, or in the snapshot's own place, is never
// written through: the file it points to stays as it was.
TEST(SaveSnapshot, PlantedSymbolicLinksAreNotFollowed) {
    ScratchDir dir;
    ScratchDir elsewhere;
    const auto when = local_time(2024, 5, 17, 21, 3, 9);
    const std::string name = snapshot_file_name(when);
    const fs::path victim = elsewhere.path() / "victim";
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before any save runs.
        std::ofstream(victim) << "precious";
    }
    std::error_code no_links;
    fs::create_symlink(victim, dir.path() / (name + ".partial"), no_links);
    // Windows grants symbolic links only to some accounts (and wine has none).
    if (no_links) GTEST_SKIP() << "no symbolic links here: " << no_links.message();
    const nlohmann::json body = {{"a", 1}};
    EXPECT_EQ(save_snapshot_in(body, dir.path(), when), "Saved live client data to " + name);
    EXPECT_EQ(read_all(victim), "precious");

    // The save above left a regular file under the snapshot's name, and create_symlink fails on a
    // name in use. Renaming a link made under another name replaces that file, since rename moves
    // the link itself and not its target.
    fs::create_symlink(victim, dir.path() / "other.json");
    fs::rename(dir.path() / "other.json", dir.path() / name);
    EXPECT_EQ(save_snapshot_in(body, dir.path(), when), "Saved live client data to " + name);
    EXPECT_EQ(read_all(victim), "precious");
    // Sparing the victim is not enough: the save must also leave a regular file where the link
    // was.
    EXPECT_FALSE(fs::is_symlink(dir.path() / name));
    EXPECT_EQ(read_all(dir.path() / name), "{\n  \"a\": 1\n}");
}

TEST(SaveSnapshot, WritesIntoTheWorkingDirectory) {
    ScratchDir dir;
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the ASSERT,
    // which can leave the test early.
    fs::current_path(dir.path());
    const std::string text = save_snapshot(nlohmann::json{{"a", 1}});
    fs::current_path(before);
    ASSERT_EQ(text.rfind("Saved live client data to live-client-data-", 0), 0u) << text;
    // The real clock is used here, so the file name is cut out of the status line instead of being
    // predicted.
    const std::string name = text.substr(std::string("Saved live client data to ").size());
    EXPECT_EQ(read_all(dir.path() / name), "{\n  \"a\": 1\n}");
}

}  // namespace
}  // namespace lanewatch
