/*
 * Reads the match history in chunks and sorts its lines into records, skipped lines and foreign
 * ones. feed cuts the bytes into lines and take_line has parse_line judge them, while finish hands
 * over the total. read_history and read_history_text differ only in where the bytes come from.
 */
#include "history/reader.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "history/record_json.hpp"
#include "platform/file_paths.hpp"
#include "platform/known_folders.hpp"

namespace lanewatch::history {

namespace {

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

// Blank lines are numbered too, so foreign_line matches the line's place in the file. A newer
// record is counted and still kept. A line that is not ours counts as skipped as well, and the
// first such line is remembered.
void HistoryReader::take_line(std::string_view line) {
    ++line_number_;
    if (blank(line)) return;
    ParsedLine parsed = parse_line(line, with_curve_);
    if (auto* record = std::get_if<Record>(&parsed.value)) {
        if (record->format > kFormat) ++file_.newer;
        file_.records.push_back(std::move(*record));
    } else if (parsed.looks_ours) {
        ++file_.skipped;
    } else {
        ++file_.skipped;
        if (!file_.foreign_line) file_.foreign_line = line_number_;
    }
}

// partial_ carries an unfinished line to the next call: "ab" and then "c\nd" takes the line "abc"
// and keeps "d". A line that lies whole in one piece is parsed without a copy.
void HistoryReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            partial_.append(bytes);
            return;
        }
        if (partial_.empty()) {
            take_line(bytes.substr(0, end));
        } else {
            partial_.append(bytes.substr(0, end));
            take_line(partial_);
            partial_.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

// Moves the result out, so the reader is used up; hence the call on an rvalue.
HistoryFile HistoryReader::finish() && {
    if (!partial_.empty()) take_line(partial_);
    return std::move(file_);
}

HistoryFile read_history_text(std::string_view text, bool with_curve) {
    HistoryReader reader(with_curve);
    reader.feed(text);
    return std::move(reader).finish();
}

Result<HistoryFile> read_history(const std::filesystem::path& path, bool with_curve) {
    // Cleared so that an older error is not taken for the reason this open failed.
    errno = 0;
    std::FILE* file = platform::open_file(path, "rb");
    if (file == nullptr) {
        if (errno == ENOENT) {
            HistoryFile none;
            none.missing = true;
            return none;
        }
        return fail(fmt::format("{} (os error {})", std::strerror(errno), errno));
    }
    HistoryReader reader(with_curve);
    std::array<char, 1 << 16> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) reader.feed(std::string_view(chunk.data(), got));
    // fread gives 0 both at the end and on an error, so ferror decides. The error code is saved
    // before fclose, which may change errno; EIO stands in when none was set.
    const bool failed = std::ferror(file) != 0;
    const int code = errno != 0 ? errno : EIO;
    std::fclose(file);
    if (failed) return fail(fmt::format("{} (os error {})", std::strerror(code), code));
    return std::move(reader).finish();
}

std::optional<std::filesystem::path> history_path() {
    auto dir = platform::local_data_dir();
    if (!dir) return std::nullopt;
    return *dir / "lanewatch" / "history.jsonl";
}

}  // namespace lanewatch::history
