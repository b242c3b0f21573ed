/*
 * Exercises the match history file from both ends: reading a JSON-lines file back into records,
 * and appending to it directly or through a Recorder. The fixture gives each test its own
 * temporary folder; a test puts raw bytes at file() or appends a line there, then compares the
 * records, counters or exact bytes that result. The reading tests cover damaged, foreign, newer
 * and overlong lines and the folding of repeated records. The writing tests cover torn endings,
 * refused targets, a held lock and several writers at once. Sample records come from record(), so
 * equal arguments give equal records and equal lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef LANEWATCH_HISTORY_FORK
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "history/append.hpp"
#include "history/reader.hpp"
#include "history/recorder.hpp"
#include "history/record_json.hpp"
#include "platform/append_file.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch::history {
namespace {

namespace fs = std::filesystem;

class HistoryFileTest : public ::testing::Test {
protected:
    HistoryFileTest() : dir_(testkit::make_temp_dir("lanewatch-history")) {}
    ~HistoryFileTest() override {
        // The error_code overload keeps a failed clean-up from throwing out of the destructor,
        // which would end the whole test run.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // The constructor makes only dir_, not the lanewatch folder below it, so a test that does not
    // call write() starts with neither the file nor its folder.
    fs::path file() const { return dir_ / "lanewatch" / "history.jsonl"; }

    // Replaces the whole file, since an ofstream truncates by default. Binary mode keeps "\n" and
    // "\r\n" exactly as given on every platform, which the line-end and byte-for-byte checks
    // depend on.
    void write(const std::string& bytes) {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << bytes;
    }
    std::string contents() const {
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // A failed read is reported by EXPECT, and an empty HistoryFile is returned so that the caller
    // can go on to its own checks instead of dereferencing an error.
    HistoryFile read() const {
        auto read = read_history(file());
        EXPECT_TRUE(read.has_value());
        return read ? std::move(*read) : HistoryFile{};
    }

    fs::path dir_;
};

// The length of 1500 s is 25 minutes, hence the division by 25: 100 CS gives 4.0 a minute and 200
// gives 8.0. started_at is left alone here, which keeps records that differ only in CS from being
// folded into one match.
Record record(std::int64_t cs, std::string champion = "Ahri") {
    Record r;
    r.ended_at = "2026-12-20T17:43:52Z";
    r.length_s = 1500;
    r.game_mode = "CLASSIC";
    r.champion = std::move(champion);
    r.role = "MIDDLE";
    r.result = MatchResult::Win;
    r.cs = cs;
    r.cs_per_min = static_cast<double>(cs) / 25.0;
    r.cs_source = "screen";
    r.curve = {{0.5, 0}, {1.0, 4}};
    return r;
}

TEST_F(HistoryFileTest, MissingAndEmptyFilesAreEmptyHistories) {
    HistoryFile missing = read();
    EXPECT_TRUE(missing.missing);
    EXPECT_TRUE(missing.records.empty());

    // A file that exists but holds only blank lines must differ from an absent one in the missing
    // flag alone: blank lines count neither as skipped nor as foreign.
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
    HistoryFile torn = read();
    ASSERT_EQ(torn.records.size(), 2u);
    EXPECT_EQ(torn.records[1].cs, 200);
    EXPECT_EQ(torn.skipped, 1u);
    EXPECT_FALSE(torn.foreign_line);

    // Here the torn piece has its own line end, so the damage must stay confined to that line and
    // the record after it must still be read.
    write(a + c.substr(0, 40) + "\n" + b);
    torn = read();
    ASSERT_EQ(torn.records.size(), 2u);
    EXPECT_EQ(torn.records[1].cs, 200);
    EXPECT_EQ(torn.skipped, 1u);
}

TEST_F(HistoryFileTest, CrlfLineEndsAreRead) {
    std::string a = to_line(record(100)), b = to_line(record(200));
    // to_line() ends its text with "\n", so inserting at size() - 1 puts the "\r" just before it
    // and turns the ending into "\r\n".
    a.insert(a.size() - 1, "\r");
    b.insert(b.size() - 1, "\r");
    write(a + b);
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0], record(100));
    EXPECT_EQ(file.skipped, 0u);
}

TEST_F(HistoryFileTest, NewerFormatIsShownAsFarAsKnown) {
    // The second line has a higher format number, an object where cs was a number, a result word
    // with no match and an extra key. Each unreadable field falls back to its default, while the
    // readable ones such as cs_per_min are kept.
    write(to_line(record(100)) +
          R"({"format":2,"champion":"Zed","cs":{"total":150},"cs_per_min":6.0,"result":"draw","ward_score":31})" "\n");
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.newer, 1u);
    EXPECT_EQ(file.records[1].format, 2);
    EXPECT_EQ(file.records[1].champion, "Zed");
    EXPECT_EQ(file.records[1].cs, 0);  // a shape this build does not know
    EXPECT_DOUBLE_EQ(file.records[1].cs_per_min, 6.0);
    EXPECT_EQ(file.records[1].result, MatchResult::Unknown);
}

TEST_F(HistoryFileTest, ForeignFilesAreToldApart) {
    // All four are foreign from their first line, including JSON that is spread over several
    // lines, an object with none of a record's keys, and a plain array. foreign_line counts from
    // 1.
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
    // Three characters into "[1.0," lies just after "[1.", so the cut falls inside a number of the
    // curve. Everything before the curve is intact there, yet the line must still count as
    // damaged.
    const auto in_curve = line.find("[1.0,") + 3;
    // Four lines are written: a whole record, the cut one, a record with a bracket inside a string
    // of its curve, and the cut one again without a line end. Two are records and two are skipped.
    // The quoted bracket would mislead a search that took the first "]" for the end of a pair.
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
    // All 10000 stay separate because none has a start time to be matched by. The CS runs from 0,
    // so the last one is 9999.
    for (int i = 0; i < 10000; ++i) text += to_line(record(i));
    write(text);
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 10000u);
    EXPECT_EQ(file.records.back().cs, 9999);
    EXPECT_EQ(file.skipped, 0u);
}

// A line of any length costs at most kMaxLineBytes: a longer one is skipped as damaged, and
// the records around it are read.
TEST_F(HistoryFileTest, OverlongLinesAreSkippedWithoutBeingKept) {
    const std::string a = to_line(record(100)), b = to_line(record(200));
    // The champion's name alone fills kMaxLineBytes, so the braces and keys around it push the
    // line over the limit although it is well-formed JSON.
    const std::string huge_record = "{\"format\":1,\"champion\":\"" + std::string(kMaxLineBytes, 'x') + "\"}\n";
    write(a + huge_record + b + std::string(3 * kMaxLineBytes, '\0'));
    HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[1].cs, 200);
    EXPECT_EQ(file.skipped, 2u);
    EXPECT_EQ(file.foreign_line, 4u);  // the zeros are no history's; the long record was ours

    // Fed in small pieces, as from a pipe: the same.
    HistoryReader reader;
    const std::string text = a + huge_record + b;
    // Pieces of 1000 bytes break lines at arbitrary places, so the reader has to carry a partial
    // line, and the state of skipping an overlong one, from one feed() to the next. This text has
    // no zeros at its end, so one line is skipped and none is foreign.
    for (std::size_t i = 0; i < text.size(); i += 1000) reader.feed(std::string_view(text).substr(i, 1000));
    file = std::move(reader).finish();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.skipped, 1u);
    EXPECT_FALSE(file.foreign_line);
}

// A restart in the middle of a match, or two lanewatch processes on it, leave two records of
// one match: the most complete counts, once, for every consumer of the list.
TEST(OneRecordPerMatch, TheMostCompleteRecordOfEachMatchCounts) {
    // Builds records of one player that differ only in what decides sameness and completeness. The
    // cs value serves as a label: it tells which record survived and has no say in the choice.
    const auto rec = [](std::string started_at, MatchResult result, double length_s, std::int64_t cs,
                        std::string champion = "Ahri", std::optional<double> watched_from = std::nullopt) {
        Record r = record(cs, std::move(champion));
        r.player = "Mid#EUW";
        r.started_at = std::move(started_at);
        r.result = result;
        r.length_s = length_s;
        r.watched_from_s = watched_from;
        return r;
    };
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::vector<std::int64_t> kept;  // by cs, in file order
    };
    // Together the cases set the order of preference: a known result beats an unfinished or
    // unknown one even when the other record is longer (1790 s over 1805 s), then a match watched
    // from its start beats a late join, and between equals the earlier line stays. Starts up to 5
    // s apart are folded here, while 11 s are not. An empty or unreadable start never matches
    // another.
    const Case cases[] = {
        {"quit at 6:07, started again, won",
         {rec("2026-12-20T17:00:00Z", MatchResult::Unfinished, 367, 1),
          rec("2026-12-20T17:00:02Z", MatchResult::Win, 1800, 2, "Ahri", 370)},
         {2}},
        {"two processes on one match",
         {rec("2026-12-20T17:00:01Z", MatchResult::Win, 1800, 1), rec("2026-12-20T17:00:00Z", MatchResult::Win, 1800, 2)},
         {1}},
        {"the one watched from the start",
         {rec("2026-12-20T17:00:00Z", MatchResult::Win, 1800, 1, "Ahri", 700),
          rec("2026-12-20T17:00:00Z", MatchResult::Win, 1800, 2)},
         {2}},
        {"a known result before a longer record",
         {rec("2026-12-20T17:00:00Z", MatchResult::Unknown, 1805, 1), rec("2026-12-20T17:00:00Z", MatchResult::Loss, 1790, 2)},
         {2}},
        {"the next match of the day",
         {rec("2026-12-20T17:00:00Z", MatchResult::Win, 1800, 1), rec("2026-12-20T17:40:00Z", MatchResult::Win, 1800, 2)},
         {1, 2}},
        {"starts further apart than a few seconds",
         {rec("2026-12-20T17:00:00Z", MatchResult::Win, 1800, 1), rec("2026-12-20T17:00:11Z", MatchResult::Win, 1800, 2)},
         {1, 2}},
        {"another champion",
         {rec("2026-12-20T17:00:00Z", MatchResult::Win, 1800, 1), rec("2026-12-20T17:00:00Z", MatchResult::Win, 1800, 2, "Zed")},
         {1, 2}},
        {"records from before the start was kept",
         {rec("", MatchResult::Win, 1800, 1), rec("", MatchResult::Win, 1800, 2), rec("garbage", MatchResult::Win, 1800, 3)},
         {1, 2, 3}},
        {"three records in between others",
         {rec("2026-12-20T17:00:00Z", MatchResult::Unfinished, 400, 1), rec("2026-12-20T16:00:00Z", MatchResult::Win, 1800, 2),
          rec("2026-12-20T17:00:03Z", MatchResult::Unfinished, 900, 3), rec("2026-12-20T17:00:05Z", MatchResult::Win, 1500, 4),
          rec("2026-12-20T18:00:00Z", MatchResult::Loss, 1800, 5)},
         {2, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (const Record& r : c.records) text += to_line(r);
        const HistoryFile file = read_history_text(text);
        std::vector<std::int64_t> kept;
        for (const Record& r : file.records) kept.push_back(r.cs);
        EXPECT_EQ(kept, c.kept);
        // Each record folded away is counted. In the last case the records 1, 3 and 4 are one
        // match and only 4 stays, so 5 records less 3 kept gives 2 repeats.
        EXPECT_EQ(file.repeats, c.records.size() - c.kept.size());
    }
}

TEST_F(HistoryFileTest, AppendCreatesTheFileAndItsFolder) {
    ASSERT_TRUE(append_line(file(), to_line(record(100))));
    ASSERT_TRUE(append_line(file(), to_line(record(200))));
    EXPECT_EQ(contents(), to_line(record(100)) + to_line(record(200)));
}

TEST_F(HistoryFileTest, AppendAfterATornLineStartsALineOfItsOwn) {
    // The second record is cut after 30 bytes and has no line end. The append must supply the "\n"
    // first, or the new record would be glued to the torn one and both would be lost.
    const std::string torn = to_line(record(100)) + to_line(record(200)).substr(0, 30);
    write(torn);
    ASSERT_TRUE(append_line(file(), to_line(record(300))));
    EXPECT_EQ(contents(), torn + "\n" + to_line(record(300)));
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[1].cs, 300);
    EXPECT_EQ(file.skipped, 1u);

    // A first record cut short is still ours.
    write(to_line(record(100)).substr(0, 30));
    // With no whole record to go by, the first 30 bytes must be enough to recognise the file as a
    // history. The local variable file hides the method here, so this-> is needed.
    EXPECT_TRUE(append_line(this->file(), to_line(record(300))));
}

TEST_F(HistoryFileTest, AForeignFileIsNeverWritten) {
    // The first text has no line end, so the check for a foreign file must come before the "\n"
    // that an append puts after a torn line. Otherwise the contents would change even though the
    // append is refused.
    for (const std::string text : {"name,cs\nAhri,187", "{\"event\":\"login\"}\n", "{\n  \"a\": 1\n}\n"}) {
        write(text);
        const auto appended = append_line(file(), to_line(record(100)));
        ASSERT_FALSE(appended) << text;
        EXPECT_NE(appended.error().message().find("is not a match history"), std::string::npos);
        EXPECT_EQ(contents(), text);
    }
}

TEST_F(HistoryFileTest, AppendToADirectoryFails) {
    // Creates a directory at the path of the file itself, not just its parent folder.
    fs::create_directories(file());
    const auto appended = append_line(file(), to_line(record(100)));
    EXPECT_FALSE(appended);
}

#ifdef LANEWATCH_HISTORY_FORK
// Only a regular file is read or written: a FIFO in the history's place would hang the
// reader, a link to /dev/zero would fill its memory. Both are refused at once, saying what
// is there.
TEST_F(HistoryFileTest, OnlyARegularFileIsReadOrWritten) {
    fs::create_directories(file().parent_path());
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* what;
    };
    const Case cases[] = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file but a named pipe"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file but a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. Removing a symbolic link removes the link, not the
        // device it points to, and on the first pass there is nothing to remove, which is no
        // error.
        fs::remove(file());
        c.make(file());
        const auto started = std::chrono::steady_clock::now();
        const auto read = read_history(file());
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), c.what);
        const auto appended = append_line(file(), to_line(record(100)));
        ASSERT_FALSE(appended);
        EXPECT_EQ(appended.error().message(), "cannot open " + file().string() + ": " + c.what);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
}
#endif

// Another lanewatch holding the lock is waited for a bounded time, and then said; the
// recorder retries and gets the record in once the lock is free.
TEST_F(HistoryFileTest, ABusyLockIsToldAndRetried) {
    // The optional inside the result is empty when the lock is not obtained, so both layers are
    // checked. The lock is held for as long as that optional keeps its AppendFile.
    auto holder = platform::AppendFile::open_locked(file(), std::chrono::milliseconds(0));
    ASSERT_TRUE(holder && *holder);
    const auto busy = append_line(file(), to_line(record(1)), std::chrono::milliseconds(30));
    // A lock that stays taken is an outcome, not an error: the result holds a value, and that
    // value is Busy.
    ASSERT_TRUE(busy);
    EXPECT_EQ(*busy, AppendOutcome::Busy);

    Recorder recorder(file(), std::chrono::milliseconds(30));
    recorder.record(record(100));
    std::optional<std::string> status;
    // The recorder reports from its own work in the background, so the status is polled for about
    // 2 s, at 200 steps of 10 ms, instead of being expected at once.
    for (int i = 0; i < 200 && !status; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = recorder.take_status();
    }
    EXPECT_EQ(status, kBusyText);
    // Must come before wait(), because the pending record cannot be written while this test still
    // holds the lock.
    holder->reset();  // the other lanewatch is done
    recorder.wait();
    EXPECT_EQ(recorder.take_status(), "Match saved to history (CS 100, 4.0/min)");
    EXPECT_EQ(contents(), to_line(record(100)));
}

// Writers at once, each with its own open file (as two lanewatch processes have): every
// record arrives whole, on its own line.
TEST_F(HistoryFileTest, WritersAtOnceNeverInterleave) {
    constexpr int kWriters = 4;
    constexpr int kEach = 50;
    // The CS carries both the writer and the record's place: the record with i = 7 of writer 2 has
    // 2007. This works while kEach stays below 1000. A Busy outcome would not return false here,
    // but it would leave fewer than the 200 records expected below.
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
        // The child leaves through _exit, so it runs neither the fixture's destructor, which would
        // delete the folder under the other writers, nor the rest of the test.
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
    // One char per writer instead of vector<bool>, whose packed bits would make threads write to
    // the same byte.
    std::vector<char> ok(kWriters, 0);
    for (int w = 0; w < kWriters; ++w) threads.emplace_back([&, w] { ok[w] = append_many(w); });
    for (auto& t : threads) t.join();
    for (char o : ok) EXPECT_TRUE(o);
#endif
    const HistoryFile file = read();
    EXPECT_EQ(file.skipped, 0u);
    ASSERT_EQ(file.records.size(), static_cast<std::size_t>(kWriters * kEach));
    // The writers may take turns in any order, so only the order within each writer is checked,
    // against its own counter.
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
        // Waits until both records are dealt with. Only the newer status is then left to take: the
        // one for 200 CS, not the one for 187.
        recorder.wait();
        EXPECT_EQ(recorder.take_status(), "Match saved to history (CS 200, 8.0/min)");
        EXPECT_FALSE(recorder.take_status());  // once
    }
    const HistoryFile file = read();
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[0].cs, 187);
    EXPECT_EQ(file.records[1].cs, 200);
    // 187 / 25 is 7.48, shown rounded to one decimal as 7.5.
    EXPECT_EQ(saved_text(record(187)), "Match saved to history (CS 187, 7.5/min)");

    write("name,cs\n");
    Recorder foreign(this->file());
    foreign.record(record(1));
    foreign.wait();
    const auto status = foreign.take_status();
    ASSERT_TRUE(status);
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(status->rfind("Match not saved to history: ", 0), 0u) << *status;
    EXPECT_NE(status->find("is not a match history"), std::string::npos) << *status;

    Recorder nowhere(std::nullopt);
    // Without a path there is nothing to write, so the status must be there as soon as record()
    // returns, with no wait().
    nowhere.record(record(1));
    EXPECT_EQ(nowhere.take_status(), "Match not saved to history: the local application-data folder is unknown");
}

// After the CS and its rate, the CS at 10:00 against the lane's maximum and the usual then,
// each part only where it is known.
TEST_F(HistoryFileTest, TheSavedTextComparesTheMatchAtTen) {
    Record r = record(187);
    r.cs_per_min = 7.1;
    // An unset max_at_10 is still shown as 107, whereas an unset cs_at_10 drops the whole
    // comparison, even with a usual of 74. The bracket holds the match less the usual: 70 - 74.5
    // gives -4.5.
    const struct {
        std::optional<std::int64_t> cs_at_10, max_at_10;
        std::optional<double> usual;
        const char* text;
    } cases[] = {
        {82, 107, 74.0, "Match saved to history (CS 187, 7.1/min) — CS@10 82/107, usual 74 (+8)"},
        {70, 101, 74.5, "Match saved to history (CS 187, 7.1/min) — CS@10 70/101, usual 74.5 (-4.5)"},
        {74, std::nullopt, 74.0, "Match saved to history (CS 187, 7.1/min) — CS@10 74/107, usual 74 (±0)"},
        {82, 107, std::nullopt, "Match saved to history (CS 187, 7.1/min) — CS@10 82/107"},
        {std::nullopt, std::nullopt, 74.0, "Match saved to history (CS 187, 7.1/min)"},
    };
    for (const auto& c : cases) {
        r.cs_at_10 = c.cs_at_10;
        r.max_at_10 = c.max_at_10;
        EXPECT_EQ(saved_text(r, c.usual), c.text);
    }

    // Recorded: the usual is that of the three Ahri matches already in the file, not this one's.
    const auto farmed = [](std::int64_t cs_at_10) {
        Record earlier = record(200);
        earlier.curve.clear();
        for (int step = 1; step <= 50; ++step) {
            earlier.curve.push_back({step * 0.5, cs_at_10 * step / 20});
        }
        return earlier;
    };
    {
        Recorder recorder(file());
        // The middle of 70, 74 and 90 is 74, so 82 is shown as +8. If the new match counted
        // towards its own usual, the middle of the four would be 78 and the difference +4.
        for (const std::int64_t cs : {70, 74, 90}) recorder.record(farmed(cs));
        Record now = farmed(82);
        now.cs = 187;
        now.cs_per_min = 7.1;
        now.cs_at_10 = 82;
        now.max_at_10 = 107;
        recorder.record(now);
        recorder.wait();
        EXPECT_EQ(recorder.take_status(), "Match saved to history (CS 187, 7.1/min) — CS@10 82/107, usual 74 (+8)");
    }
}

}  // namespace
}  // namespace lanewatch::history
