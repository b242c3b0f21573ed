#pragma once
// What the --update run writes while it downloads: a redrawn bar on a terminal, a few plain
// lines otherwise (a log or a pipe should not fill with carriage returns).

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace lanewatch::update {

// "1.5 MiB", "312 KiB", "900 B".
std::string format_bytes(std::uint64_t bytes);

// One bar line without a line end: "[##########----------]  50%  5.0 MiB / 10.0 MiB", or
// with an unknown total "5.0 MiB".
std::string progress_line(std::uint64_t received, std::optional<std::uint64_t> total);

class ProgressReport {
public:
    ProgressReport(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    void update(std::uint64_t received, std::optional<std::uint64_t> total);
    // The last state, then a line end.
    void finish(std::uint64_t received, std::optional<std::uint64_t> total);

private:
    void draw(const std::string& line);

    std::ostream& out_;
    bool terminal_;
    std::chrono::steady_clock::time_point last_draw_{};
    std::uint64_t next_plain_mark_ = 0;
    bool drew_ = false;
    std::size_t drawn_width_ = 0;
};

}  // namespace lanewatch::update
