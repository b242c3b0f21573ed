/*
 * Exercises the history file on disk: reading it, appending to it, and the Recorder that does the
 * appending for a finished match. Each test gets its own scratch folder from the fixture, puts
 * bytes there with write() or append_line, and checks what read_history makes of them. The tests
 * keep apart three kinds of bad content: torn lines are skipped and counted, newer formats are
 * read in part, and a foreign file is reported and left as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef LANEWATCH_HISTORY_FORK
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "history/append.hpp"
#include "history/reader.hpp"
#include "history/recorder.hpp"
#include "history/record_json.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch::history {
namespace {

namespace fs = std::filesystem;

// Owns the scratch folder for the length of one test. The history path lies one folder deeper, and
// that folder does not exist until write() or append_line makes it.
class HistoryFileTest : public ::testing::Test {
protected:
    HistoryFileTest() : dir_(testkit::make_temp_dir("lanewatch-history")) {}
    ~HistoryFileTest() override {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, which matters
        // because an exception leaving a destructor ends the program.
        fs::remove_all(dir_, ignored);
    }
    fs::path file() const { return dir_ / "lanewatch" / "history.jsonl"; }

    void write(const std::string& bytes) {
        fs::create_directories(file().parent_path());
        // Replaces earlier content, so a test can call write() repeatedly. Binary mode keeps "\n"
        // and "\r\n" as given on platforms that translate line ends.
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    std::string contents() const {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    HistoryFile read() const {
        auto read = read_history(file());
        EXPECT_TRUE(read.has_value());
        // A failed read has already been reported by the line above; the empty history lets the
        // test go on without dereferencing a missing value.
        return read ? std::move(*read) : HistoryFile{};
    }

    fs::path dir_;
};

Record record(std::int64_t cs, std::string champion = "Ahri") {
    Record r;
    r.ended_at = "2026-12-20T17:43:52Z";
    r.length_s = 1500;
    r.game_mode = "CLASSIC";
    r.champion = std::move(champion);
    r.role = "MIDDLE";
    r.result = MatchResult::Win;
    r.cs = cs;
    // Divides by the 25 minutes that length_s stands for, so 200 CS gives 8.0 and 187 gives 7.48.
    r.cs_per_min = static_cast<double>(cs) / 25.0;
    r.cs_source = "screen";
    r.curve = {{0.5, 0}, {1.0, 4}};
    return r;
}

TEST_F(HistoryFileTest, MissingAndEmptyFilesAreEmptyHistories) {
    HistoryFile missing = read();
    EXPECT_TRUE(missing.missing);
    EXPECT_TRUE(missing.records.empty());

    // Blank lines are neither damage nor foreign content, whichever line end they use.
    for (const char* text : {"", "\n", "\r\n\r\n  \n"}) {
        write(text);
        const HistoryFile empty = read();
        EXPECT_FALSE(empty.missing);
        EXPECT_TRUE(empty.records.empty());
        EXPECT_EQ(empty.skipped, 0u);
        EXPECT_FALSE(empty.foreign_line);
    }
}

TEST_F(HistoryFileTest, TornLinesAreSkippedAndCounted) {
    const std::string a = to_line(record(100)), b = to_line(record(200)), c = to_line(record(300));
    // A torn last line; a torn line that a later record followed (its own line, as appends make it).
    write(a + b + c.substr(0, 40));
    // The 40 bytes of the third record have no line end, yet they count as one skipped line.
    HistoryFile torn = read();
    ASSERT_EQ(torn.records.size(), 2u);
    EXPECT_EQ(torn.records[1].cs, 200);
    EXPECT_EQ(torn.skipped, 1u);
    EXPECT_FALSE(torn.foreign_line);

    // The same damage in the middle: reading must go on after it and still find the second record.
    write(a + c.substr(0, 40) + "\n" + b);
    torn = read();
    ASSERT_EQ(torn.records.size(), 2u);
    EXPECT_EQ(torn.records[1].cs, 200);
    EXPECT_EQ(torn.skipped, 1u);
}

TEST_F(HistoryFileTest, CrlfLineEndsAreRead) {
    std::string a = to_line(record(100)), b = to_line(record(200));
    // The last byte is the newline, so inserting before it turns the line end into "\r\n".
    a.insert(a.size() - 1, "\r");
    b.insert(b.size() - 1, "\r");
    write(a + b);
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0], record(100));
    EXPECT_EQ(file.skipped, 0u);
}

TEST_F(HistoryFileTest, NewerFormatIsShownAsFarAsKnown) {
    write(to_line(record(100)) +
          R"({"format":2,"champion":"Zed","cs":{"total":150},"cs_per_min":6.0,"result":"draw","ward_score":31})" "\n");
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    // A newer record counts in `newer` and is also kept in `records`. Fields with a known name and
    // type are used, the "draw" result becomes Unknown, and ward_score is passed over.
    EXPECT_EQ(file.newer, 1u);
    EXPECT_EQ(file.records[1].format, 2);
    EXPECT_EQ(file.records[1].champion, "Zed");
    EXPECT_EQ(file.records[1].cs, 0);  // a shape this build does not know
    EXPECT_DOUBLE_EQ(file.records[1].cs_per_min, 6.0);
    EXPECT_EQ(file.records[1].result, MatchResult::Unknown);
}

TEST_F(HistoryFileTest, ForeignFilesAreToldApart) {
    // A table, JSON spread over several lines, an object with none of a record's keys, and an
    // array. Each is recognised on its first line, hence foreign_line 1.
    const std::string cases[] = {
        "name,cs\nAhri,187\n",
        "{\n  \"format\": 1\n}\n",
        R"({"event":"login","user":"x"})" "\n",
        "[1,2,3]\n",
    };
    for (const std::string& text : cases) {
        write(text);
        const HistoryFile file = read();
        EXPECT_TRUE(file.records.empty()) << text;
        EXPECT_EQ(file.foreign_line, 1u) << text;
    }
}

// The view reads without the curves: the same records less their curves, and the same
// verdicts on damaged lines.
TEST_F(HistoryFileTest, ReadingWithoutCurves) {
    Record r = record(100);
    const std::string line = to_line(r);
    // Points just past the dot of "1.0" in the curve's second point, so text cut here ends in the
    // middle of a number inside the curve.
    const auto in_curve = line.find("[1.0,") + 3;
    // Four lines: a whole record, one cut inside its curve, one whose curve holds a bracket within
    // a string, and a cut one without a line end. Leaving out the curve must not hide the two
    // cuts, and the champion after the odd curve must still be found.
    write(line + line.substr(0, in_curve) + "\n" +
          R"({"format":1,"cs":7,"curve":[["a]",1]],"champion":"Zed"})" "\n" + line.substr(0, in_curve));
    auto read = read_history(file(), /*with_curve=*/false);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->records.size(), 2u);
    r.curve.clear();
    EXPECT_EQ(read->records[0], r);
    EXPECT_EQ(read->records[1].champion, "Zed");  // a curve of another shape: the whole line is read
    EXPECT_EQ(read->records[1].cs, 7);
    EXPECT_EQ(read->skipped, 2u);
    EXPECT_FALSE(read->foreign_line);
}

TEST_F(HistoryFileTest, TenThousandRecords) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += to_line(record(i));
    write(text);
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 10000u);
    EXPECT_EQ(file.records.back().cs, 9999);
    EXPECT_EQ(file.skipped, 0u);
}

TEST_F(HistoryFileTest, AppendCreatesTheFileAndItsFolder) {
    ASSERT_TRUE(append_line(file(), to_line(record(100))));
    ASSERT_TRUE(append_line(file(), to_line(record(200))));
    // The bytes are just the two lines, with no header or separator added by the first append.
    EXPECT_EQ(contents(), to_line(record(100)) + to_line(record(200)));
}

TEST_F(HistoryFileTest, AppendAfterATornLineStartsALineOfItsOwn) {
    const std::string torn = to_line(record(100)) + to_line(record(200)).substr(0, 30);
    write(torn);
    ASSERT_TRUE(append_line(file(), to_line(record(300))));
    // The torn bytes stay in place and get a newline first; without it the new record would join
    // them and both would be lost.
    EXPECT_EQ(contents(), torn + "\n" + to_line(record(300)));
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[1].cs, 300);
    EXPECT_EQ(file.skipped, 1u);

    // A first record cut short is still ours.
    write(to_line(record(100)).substr(0, 30));
    // `this->` is needed because the local HistoryFile named file hides the fixture's method.
    EXPECT_TRUE(append_line(this->file(), to_line(record(300))));
}

TEST_F(HistoryFileTest, AForeignFileIsNeverWritten) {
    // The first text has no line end. Even the newline that a torn history would get must not be
    // added to it.
    for (const std::string text : {"name,cs\nAhri,187", "{\"event\":\"login\"}\n", "{\n  \"a\": 1\n}\n"}) {
        write(text);
        const auto appended = append_line(file(), to_line(record(100)));
        ASSERT_FALSE(appended) << text;
        EXPECT_NE(appended.error().message().find("is not a match history"), std::string::npos);
        EXPECT_EQ(contents(), text);
    }
}

TEST_F(HistoryFileTest, AppendToADirectoryFails) {
    // Makes a folder at the path of the history file itself, so it cannot be opened as a file.
    fs::create_directories(file());
    const auto appended = append_line(file(), to_line(record(100)));
    EXPECT_FALSE(appended);
}

// Writers at once, each with its own open file (as two lanewatch processes have): every
// record arrives whole, on its own line.
TEST_F(HistoryFileTest, WritersAtOnceNeverInterleave) {
    constexpr int kWriters = 4;
    constexpr int kEach = 50;
    // Writer and position are packed into cs: writer 2 at i = 7 stores 2007, and the check below
    // takes it apart with / 1000 and % 1000. This holds while kEach stays at 1000 or less.
    const auto append_many = [this](int writer) {
        for (int i = 0; i < kEach; ++i) {
            // Long lines, so a write that was not whole would show.
            Record r = record(writer * 1000 + i, std::string(2000, static_cast<char>('a' + writer)));
            if (!append_line(file(), to_line(r))) return false;
        }
        return true;
    };
#ifdef LANEWATCH_HISTORY_FORK
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // _exit skips destructors and exit handlers, so a child neither removes the shared scratch
        // folder nor reports test results of its own.
        if (pid == 0) ::_exit(append_many(w) ? 0 : 1);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
#else
    std::vector<std::thread> threads;
    // char and not bool, since vector<bool> packs its elements into shared bytes and threads
    // writing neighbouring ones would race.
    std::vector<char> ok(kWriters, 0);
    // `w` is captured by value because the loop changes it while the threads run; `ok` is shared
    // by reference, one element per thread.
    for (int w = 0; w < kWriters; ++w) threads.emplace_back([&, w] { ok[w] = append_many(w); });
    for (auto& t : threads) t.join();
    for (char o : ok) EXPECT_TRUE(o);
#endif
    const HistoryFile file = read();
    EXPECT_EQ(file.skipped, 0u);
    ASSERT_EQ(file.records.size(), static_cast<std::size_t>(kWriters * kEach));
    // The next position expected from each writer. Records of different writers may alternate
    // freely, but a gap, repeat or swap within one writer fails.
    std::vector<int> next(kWriters, 0);
    for (const Record& r : file.records) {
        const auto writer = static_cast<int>(r.cs / 1000);
        ASSERT_LT(writer, kWriters);
        EXPECT_EQ(r.champion, std::string(2000, static_cast<char>('a' + writer)));
        EXPECT_EQ(r.cs % 1000, next[writer]++);  // each writer's records in its own order
    }
}

TEST_F(HistoryFileTest, RecorderWritesInOrderAndSaysHowItWent) {
    {
        Recorder recorder(file());
        EXPECT_FALSE(recorder.take_status());
        Record a = record(187);
        a.cs_per_min = 7.14;
        recorder.record(a);
        recorder.record(record(200));
        // Waits for the pending records, so the status read next belongs to the second one. It has
        // replaced the first status, which was never taken.
        recorder.wait();
        EXPECT_EQ(recorder.take_status(), "Match saved to history (CS 200, 8.0/min)");
        EXPECT_FALSE(recorder.take_status());  // once
    }
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].cs, 187);
    EXPECT_EQ(file.records[1].cs, 200);
    EXPECT_EQ(saved_text(record(187)), "Match saved to history (CS 187, 7.5/min)");

    write("name,cs\n");
    Recorder foreign(this->file());
    foreign.record(record(1));
    foreign.wait();
    const auto status = foreign.take_status();
    ASSERT_TRUE(status);
    // rfind with start 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(status->rfind("Match not saved to history: ", 0), 0u) << *status;
    EXPECT_NE(status->find("is not a match history"), std::string::npos) << *status;

    Recorder nowhere(std::nullopt);
    nowhere.record(record(1));
    // Without a path there is nothing to wait for: the status is there as soon as record()
    // returns.
    EXPECT_EQ(nowhere.take_status(), "Match not saved to history: the local application-data folder is unknown");
}

}  // namespace
}  // namespace lanewatch::history
