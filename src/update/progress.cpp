#include "update/progress.hpp"

#include <fmt/format.h>

namespace lanewatch::update {

std::string format_bytes(std::uint64_t bytes) {
    if (bytes >= 1024u * 1024u) return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    if (bytes >= 1024u) return fmt::format("{} KiB", bytes / 1024u);
    return fmt::format("{} B", bytes);
}

std::string progress_line(std::uint64_t received, std::optional<std::uint64_t> total) {
    if (!total || *total == 0) return format_bytes(received);
    constexpr int width = 30;
    const std::uint64_t shown = received > *total ? *total : received;
    const int filled = static_cast<int>(shown * width / *total);
    const int percent = static_cast<int>(shown * 100 / *total);
    return fmt::format("[{}{}] {:3}%  {} / {}", std::string(static_cast<std::size_t>(filled), '#'),
                       std::string(static_cast<std::size_t>(width - filled), '-'), percent, format_bytes(received),
                       format_bytes(*total));
}

// Over the previous line, padded with blanks where it was longer: plain characters work on
// every console, escape sequences only where they are switched on.
void ProgressReport::draw(const std::string& line) {
    out_ << '\r' << line;
    if (line.size() < drawn_width_) out_ << std::string(drawn_width_ - line.size(), ' ');
    drawn_width_ = line.size();
}

void ProgressReport::update(std::uint64_t received, std::optional<std::uint64_t> total) {
    if (terminal_) {
        // Redrawn ten times a second at most: the download, not the console, sets the pace.
        const auto now = std::chrono::steady_clock::now();
        if (drew_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
        last_draw_ = now;
        drew_ = true;
        draw(progress_line(received, total));
        out_ << std::flush;
        return;
    }
    // Plain lines at every quarter of a known size, every 16 MiB of an unknown one.
    const std::uint64_t step = total && *total > 0 ? (*total + 3) / 4 : 16u * 1024u * 1024u;
    if (received == 0 || received < next_plain_mark_) return;
    while (next_plain_mark_ <= received) next_plain_mark_ += step;
    if (total && received >= *total) return;  // finish() writes the last line
    out_ << "  " << progress_line(received, total) << '\n' << std::flush;
}

void ProgressReport::finish(std::uint64_t received, std::optional<std::uint64_t> total) {
    if (terminal_) {
        draw(progress_line(received, total));
        out_ << '\n' << std::flush;
    } else {
        out_ << "  " << progress_line(received, total) << '\n' << std::flush;
    }
}

}  // namespace lanewatch::update
