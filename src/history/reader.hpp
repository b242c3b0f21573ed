#pragma once
// Reading history.jsonl: once, streaming, line by line. A line cut short (a power cut or a
// kill during a write) is skipped and counted and never costs the records around it; "\r\n"
// line ends are read like "\n"; a file that is not a match history is told apart.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/record.hpp"
#include "support/error.hpp"

namespace lanewatch::history {

// A record this program writes stays far below 4 KiB (an hour-long match: about 1.7 KiB,
// the curve growing by 13 bytes a minute, so four hours fit in 4 KiB); 64 KiB is sixteen times
// that, room for any record of a later format, and bounds what one line can cost, whatever
// the file holds (a file of zeros has no line ends at all).
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

struct HistoryFile {
    std::vector<Record> records;  // in file order, the oldest first
    std::size_t skipped = 0;      // lines cut short or unreadable, skipped
    std::size_t newer = 0;        // records of a newer format, read as far as this build knows it
    std::size_t repeats = 0;      // further records of a match already listed, left out
    std::optional<std::size_t> foreign_line;  // the first line (from 1) that no history has
    bool missing = false;         // there is no file yet
};

// Two records of one match (the same player and champion, starts within this of each other)
// count once. Two lanewatch processes on a match, or one started again, agree on its start
// to within a poll's latency and the loop's 200 ms; a pause in a custom game moves it on.
inline constexpr std::int64_t kSameMatchSecs = 10;

// Leaves one record of each match in `records` (file order kept), its most complete one: a
// known result before none, then the longer, then the one watched from earlier, then the
// first written. Returns how many it left out. Records without a start time stay as they are.
std::size_t keep_one_record_per_match(std::vector<Record>& records);

// Takes the file's bytes in pieces of any size. Lines longer than kMaxLineBytes are skipped
// as damaged without being kept in memory.
class HistoryReader {
public:
    // Without `with_curve` the records' CS curves are left out (the table and chart need none).
    explicit HistoryReader(bool with_curve = true) : with_curve_(with_curve) {}

    void feed(std::string_view bytes);
    // Takes the last line (one without "\n") and gives the result, one record per match.
    HistoryFile finish() &&;

private:
    void take_line(std::string_view line);
    void skip_overlong_line(std::string_view start);

    HistoryFile file_;
    std::string partial_;
    bool overlong_ = false;  // the line being read passed kMaxLineBytes: the rest of it is dropped
    std::size_t line_number_ = 0;
    bool with_curve_ = true;
};

HistoryFile read_history_text(std::string_view text, bool with_curve = true);

// A missing file is an empty history (`missing` set); other failures name the OS's reason.
// Only a regular file is read: a FIFO or a device (or a link to one) is refused, unopened
// where opening could block.
Result<HistoryFile> read_history(const std::filesystem::path& path, bool with_curve = true);

// The file's bytes as they are ("" for a missing file), for a search of its text
// (usual_curve_from_text); refused as read_history refuses what is no regular file.
Result<std::string> read_history_bytes(const std::filesystem::path& path);

// The history of this user: <local data folder>/lanewatch/history.jsonl. Nothing when the
// folder cannot be determined.
std::optional<std::filesystem::path> history_path();

}  // namespace lanewatch::history
