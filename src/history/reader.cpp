/*
 * Turns the bytes of a history into records in two stages. While bytes arrive, the reader cuts
 * them into lines, carrying an unfinished line over to the next piece, and sorts each line into a
 * record, a skipped line or a blank. Only at the end, with all records at hand, are repeats of a
 * match removed, so feeding must be over before the result is taken. Files and texts in memory go
 * through the same reader, while the raw-bytes variant shares just the file loop.
 */
#include "history/reader.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string_view>

#include <fmt/format.h>

#include "history/record_json.hpp"
#include "platform/append_file.hpp"
#include "platform/errno_text.hpp"
#include "platform/known_folders.hpp"

namespace lanewatch::history {

namespace {

bool blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Win and loss rank equally, so that between two settled records the length decides, not the
// outcome.
int result_rank(MatchResult result) {
    switch (result) {
        case MatchResult::Win:
        case MatchResult::Loss: return 2;
        case MatchResult::Unknown: return 1;
        case MatchResult::Unfinished: return 0;
    }
    return 0;
}

// Whether `a` tells more of its match than `b`.
bool more_complete(const Record& a, const Record& b) {
    if (result_rank(a.result) != result_rank(b.result)) return result_rank(a.result) > result_rank(b.result);
    if (a.length_s != b.length_s) return a.length_s > b.length_s;
    // No watched_from_s means watched from the start, hence 0. Records equal in all three points
    // give false both ways round, and the caller must break that tie.
    return a.watched_from_s.value_or(0.0) < b.watched_from_s.value_or(0.0);
}

}  // namespace

std::size_t keep_one_record_per_match(std::vector<Record>& records) {
    // Sorted by a hash of the names, then the start: numbers only, however long the names.
    // Equal hashes of other names are told apart below, when runs are made.
    struct Start {
        std::size_t names;
        std::int64_t at;
        std::size_t index;
        // Compares in the order the fields are declared, so sorting puts equal names side by side
        // with their starts ascending; the search for runs depends on both.
        auto operator<=>(const Start&) const = default;
    };
    std::vector<Start> starts;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].started_at.empty()) continue;
        const auto at = parse_utc_timestamp(records[i].started_at);
        if (!at) continue;
        const std::size_t names = std::hash<std::string_view>{}(records[i].player) * 31 +
                                  std::hash<std::string_view>{}(records[i].champion);
        starts.push_back({names, *at, i});
    }
    if (starts.size() < 2) return 0;
    std::sort(starts.begin(), starts.end());
    const auto same_match = [&](const Start& a, const Start& b) {
        // The difference is never negative here, because b follows a in the sorted order. The
        // names themselves are compared last, once the cheaper numbers agree.
        return a.names == b.names && b.at - a.at <= kSameMatchSecs &&
               records[a.index].player == records[b.index].player &&
               records[a.index].champion == records[b.index].champion;
    };
    std::vector<bool> left_out(records.size(), false);
    std::size_t count = 0;
    // A match is a run of starts each within kSameMatchSecs of the one before.
    for (std::size_t first = 0; first < starts.size();) {
        // Each start is measured against its neighbour, not the first of the run: starts at 0, 8
        // and 16 s form one match although the ends are 16 s apart.
        std::size_t end = first + 1;
        while (end < starts.size() && same_match(starts[end - 1], starts[end])) ++end;
        std::size_t best = starts[first].index;
        for (std::size_t i = first + 1; i < end; ++i) {
            const std::size_t candidate = starts[i].index;
            // The run is in order of start time, not of the file, so a full tie needs the index to
            // settle on the record written first.
            if (more_complete(records[candidate], records[best]) ||
                (!more_complete(records[best], records[candidate]) && candidate < best)) {
                best = candidate;
            }
        }
        for (std::size_t i = first; i < end; ++i) {
            if (starts[i].index != best) {
                left_out[starts[i].index] = true;
                ++count;
            }
        }
        first = end;
    }
    if (count == 0) return 0;
    std::size_t kept = 0;
    // Closes the gaps in place, which keeps the file order. The test for kept != i avoids moving a
    // record onto itself.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (left_out[i]) continue;
        if (kept != i) records[kept] = std::move(records[i]);
        ++kept;
    }
    records.resize(kept);
    return count;
}

void HistoryReader::take_line(std::string_view line) {
    // Blank lines are counted too, so that foreign_line matches the line number an editor shows.
    ++line_number_;
    if (blank(line)) return;
    ParsedLine parsed = parse_line(line, with_curve_);
    if (auto* record = std::get_if<Record>(&parsed.value)) {
        // A newer record is still kept; the count only reports it.
        if (record->format > kFormat) ++file_.newer;
        file_.records.push_back(std::move(*record));
    } else if (parsed.looks_ours) {
        ++file_.skipped;
    } else {
        ++file_.skipped;
        if (!file_.foreign_line) file_.foreign_line = line_number_;
    }
}

void HistoryReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Checked before anything is stored, so partial_ never grows past the limit. A line of
        // exactly kMaxLineBytes is still read.
        if (overlong_ || partial_.size() + piece.size() > kMaxLineBytes) {
            // Counted once, as the damaged line it is; nothing of it is kept.
            if (!overlong_) {
                // The line's first two bytes may be split between pieces, with { already in
                // partial_ and the quote only now arriving.
                std::string start = partial_.substr(0, 2);
                start.append(piece.substr(0, 2 - start.size()));
                skip_overlong_line(start);
            }
            // overlong_ stays set across calls, so later pieces of the same line are dropped until
            // its "\n" turns up.
            if (end == std::string_view::npos) return;
            overlong_ = false;
        } else if (end == std::string_view::npos) {
            partial_.append(piece);
            return;
        } else if (partial_.empty()) {
            // A line that lies whole within one piece is parsed where it is, without a copy.
            take_line(piece);
        } else {
            partial_.append(piece);
            take_line(partial_);
            partial_.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

void HistoryReader::skip_overlong_line(std::string_view start) {
    // An overlong line does not pass through take_line, so it has to be numbered here for later
    // lines to keep their right numbers.
    ++line_number_;
    ++file_.skipped;
    // Only a record's start is ours; anything else this long is no history's.
    if (!start.starts_with("{\"") && !file_.foreign_line) file_.foreign_line = line_number_;
    partial_.clear();
    partial_.shrink_to_fit();
    overlong_ = true;
}

// Moves the result out of the reader, which is why it can only be called on one being given up.
HistoryFile HistoryReader::finish() && {
    if (!partial_.empty() && !overlong_) take_line(partial_);
    file_.repeats = keep_one_record_per_match(file_.records);
    return std::move(file_);
}

HistoryFile read_history_text(std::string_view text, bool with_curve) {
    HistoryReader reader(with_curve);
    reader.feed(text);
    return std::move(reader).finish();
}

namespace {

// Feeds the file's bytes to `take` in pieces; false for a missing file.
template <class Take>
Result<bool> read_pieces(const std::filesystem::path& path, Take&& take) {
    auto opened = platform::open_regular_file(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    std::FILE* file = *opened;
    if (file == nullptr) return false;
    std::array<char, 1 << 16> chunk{};
    std::size_t got = 0;
    // Cleared so that a code found after the loop does not stem from an earlier call.
    errno = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) take(std::string_view(chunk.data(), got));
    const bool failed = std::ferror(file) != 0;
    // Taken before fclose, which may change errno. EIO stands in when the read failed without
    // setting a code.
    const int code = errno != 0 ? errno : EIO;
    std::fclose(file);
    // Pieces read before the failure have already gone to take, so callers must drop what they
    // gathered, as both below do.
    if (failed) return fail(fmt::format("{} (os error {})", platform::errno_message(code), code));
    return true;
}

}  // namespace

Result<HistoryFile> read_history(const std::filesystem::path& path, bool with_curve) {
    HistoryReader reader(with_curve);
    auto found = read_pieces(path, [&](std::string_view piece) { reader.feed(piece); });
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) {
        HistoryFile none;
        none.missing = true;
        return none;
    }
    return std::move(reader).finish();
}

Result<std::string> read_history_bytes(const std::filesystem::path& path) {
    std::string text;
    auto found = read_pieces(path, [&](std::string_view piece) { text.append(piece); });
    if (!found) return std::unexpected(std::move(found.error()));
    return text;
}

std::optional<std::filesystem::path> history_path() {
    auto dir = platform::local_data_dir();
    if (!dir) return std::nullopt;
    return *dir / "lanewatch" / "history.jsonl";
}

}  // namespace lanewatch::history
