#pragma once
// Reading history.jsonl: once, streaming, line by line. A line cut short (a power cut or a
// kill during a write) is skipped and counted and never costs the records around it; "\r\n"
// line ends are read like "\n"; a file that is not a match history is told apart.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "history/record.hpp"
#include "support/error.hpp"

namespace lanewatch::history {

struct HistoryFile {
    std::vector<Record> records;  // in file order, the oldest first
    std::size_t skipped = 0;      // lines cut short or unreadable, skipped
    std::size_t newer = 0;        // records of a newer format, read as far as this build knows it
    std::optional<std::size_t> foreign_line;  // the first line (from 1) that no history has
    bool missing = false;         // there is no file yet
};

// Takes the file's bytes in pieces of any size.
class HistoryReader {
public:
    // Without `with_curve` the records' CS curves are left out (the table and chart need none).
    explicit HistoryReader(bool with_curve = true) : with_curve_(with_curve) {}

    void feed(std::string_view bytes);
    // Takes the last line (one without "\n") and gives the result.
    HistoryFile finish() &&;

private:
    void take_line(std::string_view line);

    HistoryFile file_;
    std::string partial_;
    std::size_t line_number_ = 0;
    bool with_curve_ = true;
};

HistoryFile read_history_text(std::string_view text, bool with_curve = true);

// A missing file is an empty history (`missing` set); other failures name the OS's reason.
Result<HistoryFile> read_history(const std::filesystem::path& path, bool with_curve = true);

// The history of this user: <local data folder>/lanewatch/history.jsonl. Nothing when the
// folder cannot be determined.
std::optional<std::filesystem::path> history_path();

}  // namespace lanewatch::history
