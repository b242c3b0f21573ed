#include "history/append.hpp"

#include <string>

#include "history/record_json.hpp"
#include "platform/append_file.hpp"
#include "platform/file_paths.hpp"

namespace lanewatch::history {

namespace {

// Enough of the file's start to see its first record.
constexpr std::size_t kHeadBytes = 64 * 1024;

// Whether the file's first line is one of ours: a record, or a line this program began.
bool starts_as_history(std::string_view head) {
    const auto first = head.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return true;  // empty so far
    head.remove_prefix(first);
    const ParsedLine parsed = parse_line(head.substr(0, head.find('\n')));
    return parsed.looks_ours;
}

}  // namespace

Result<AppendOutcome> append_line(const std::filesystem::path& path, std::string_view line,
                                  std::chrono::milliseconds lock_wait) {
    auto opened = platform::AppendFile::open_locked(path, lock_wait);
    if (!opened) return fail("cannot open " + platform::path_display(path) + ": " + opened.error().message());
    if (!*opened) return AppendOutcome::Busy;
    platform::AppendFile& file = **opened;
    auto size = file.size();
    if (!size) return std::unexpected(std::move(size.error()));

    std::string bytes;
    if (*size > 0) {
        auto head = file.read_at(0, kHeadBytes);
        if (!head) return std::unexpected(std::move(head.error()));
        if (!starts_as_history(*head)) return fail(platform::path_display(path) + " is not a match history");
        auto last = file.read_at(*size - 1, 1);
        if (!last) return std::unexpected(std::move(last.error()));
        if (*last != "\n") bytes = "\n";  // the end of a line cut short
    }
    bytes.append(line);
    if (auto written = file.append(bytes); !written) {
        Error failure("cannot write " + platform::path_display(path) + ": " + written.error().message());
        for (const auto& cause : written.error().causes()) failure.caused_by(cause);
        return std::unexpected(std::move(failure));
    }
    return AppendOutcome::Written;
}

}  // namespace lanewatch::history
