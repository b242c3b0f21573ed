// Usage: history_bench [RECORDS]   (default 10000)
//        history_bench --write FILE [RECORDS]   (only writes the history, for timing the program)
//
// Writes a history of RECORDS thirty-minute matches to a temporary file, then measures, with
// the CPU time of the whole process (every thread), reading it (streaming, once), choosing the
// games and drawing the first frame of the history screen at 120 x 40 through the terminal
// toolkit. Prints the size of a sixty-minute match's record, the CPU figures and the memory
// the kept records take against the growth of the process's peak resident size.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "history/build_record.hpp"
#include "history/reader.hpp"
#include "history/record_json.hpp"
#include "history_view/table.hpp"
#include "support/text.hpp"
#include "tui/terminal.hpp"
#include "views/history.hpp"

namespace history = lanewatch::history;
namespace tui = lanewatch::tui;

namespace {

// CPU time does not advance while the process waits, so only differences between two calls mean
// anything here. A reading of 1 s and 500,000,000 ns gives 1500 ms.
double process_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// On Linux ru_maxrss is in KiB. It is a high-water mark that never falls, so a difference of two
// calls shows only growth beyond the earlier peak.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Takes the place of a real terminal: a fixed 120 x 40 screen with no input, whose output is
// counted and dropped. The frame can thus be measured without a terminal's own speed or size
// affecting it.
class CountingBackend final : public tui::Backend {
public:
    lanewatch::Result<void> enter() override { return {}; }
    lanewatch::Result<void> restore() override { return {}; }
    lanewatch::Result<tui::Rect> size() override { return tui::Rect{0, 0, 120, 40}; }
    lanewatch::Result<void> write(std::string_view b) override {
        bytes += b.size();
        return {};
    }
    lanewatch::Result<bool> poll_event(std::chrono::milliseconds) override { return false; }
    lanewatch::Result<tui::Event> read_event() override { return tui::OtherEvent{}; }
    std::size_t bytes = 0;
};

// A match as the loop would end it: `minutes` long, about 7 CS a minute.
history::Record make_record(std::mt19937& rng, double minutes, int index) {
    static const char* champions[] = {"Ahri", "Kai'Sa", "Miss Fortune", "Nunu & Willump", "Lee Sin", "Syndra"};
    static const char* roles[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};
    history::MatchEnd end;
    end.facts.started = true;
    end.facts.game_mode = index % 7 == 0 ? "ARAM" : "CLASSIC";
    end.facts.map = 11;
    end.facts.player = "Lanewatcher#EUW";
    end.facts.champion = champions[index % 6];
    end.facts.role = roles[index % 5];
    end.facts.kills = 7;
    end.facts.deaths = 3;
    end.facts.assists = 9;
    end.facts.opponent_champion = champions[(index + 1) % 6];
    end.facts.opponent_cs = static_cast<std::int64_t>(minutes * 6.5);
    end.facts.end_result = index % 2 == 0 ? "Win" : "Lose";
    end.facts.samples = 300;
    end.facts.screen_samples = 280;
    std::bernoulli_distribution last_hit(0.7);  // about 7 CS a minute, sampled every 6 s
    std::int64_t cs = 0;
    for (double m = 1.0; m <= minutes; m += 0.1) {
        if (last_hit(rng)) {
            ++cs;
            end.cs_history.push_back({m, static_cast<double>(cs) / m, cs});
        }
    }
    end.cs = cs;
    end.cs_from_screen = true;
    end.game_time = minutes * 60.0;
    end.best_cs_per_min = 8.4;
    end.ended = std::chrono::system_clock::now() - std::chrono::hours(10000 - index);
    // Watched from the start; every record names its match, so reading sorts them all out.
    end.facts.first_seen = 2.0;
    end.facts.started_at = end.ended - std::chrono::seconds(static_cast<std::int64_t>(minutes * 60.0));
    return history::build_record(end);
}

}  // namespace

int main(int argc, char** argv) {
    std::mt19937 rng(2999);
    if (argc > 2 && std::string(argv[1]) == "--write") {
        const int count = argc > 3 ? std::atoi(argv[3]) : 10000;
        std::filesystem::create_directories(std::filesystem::path(argv[2]).parent_path());
        std::ofstream out(argv[2], std::ios::binary);
        for (int i = 0; i < count; ++i) out << history::to_line(make_record(rng, 25.0 + (i % 15), i));
        return out ? 0 : 1;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;

    const std::string hour_line = history::to_line(make_record(rng, 60.0, 1));
    std::printf("record of a 60-minute match: %zu bytes (limit 4096)\n", hour_line.size());

    const auto dir = std::filesystem::temp_directory_path() / ("lanewatch-history-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "history.jsonl";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < count; ++i) out << history::to_line(make_record(rng, 25.0 + (i % 15), i));
    }
    const auto file_size = std::filesystem::file_size(path);

    const long rss_before = peak_rss_kib();
    const double t0 = process_cpu_ms();
    auto file = history::read_history(path, /*with_curve=*/false);
    if (!file) {
        std::fprintf(stderr, "read failed: %s\n", file.error().message().c_str());
        return 1;
    }
    const double t1 = process_cpu_ms();
    const long rss_read = peak_rss_kib();
    const auto games = history::select_games(*file, {});
    const lanewatch::HistoryScreenInput input =
        history::screen_input(*file, games, lanewatch::printable_line(path.string()), {},
                              {.first_row = 0, .rows_shown = lanewatch::history_table_height(40)});
    const double t2 = process_cpu_ms();
    const lanewatch::Palette palette = lanewatch::theme_palette("default");
    auto backend = std::make_unique<CountingBackend>();
    CountingBackend* counter = backend.get();
    auto terminal = tui::Terminal::with_backend(std::move(backend), true);
    if (!terminal) return 1;
    if (!terminal->draw([&](tui::Buffer& buf) { lanewatch::render_history(buf, buf.area(), input, palette); })) return 1;
    const double t3 = process_cpu_ms();

    std::size_t kept = 0;  // bytes the kept records hold
    for (const auto& r : file->records) {
        kept += sizeof(r) + r.curve.capacity() * sizeof(history::CurvePoint);
        for (const std::string* s : {&r.ended_at, &r.game_mode, &r.player, &r.champion, &r.role, &r.cs_source,
                                     &r.opponent_champion}) {
            if (s->capacity() > 15) kept += s->capacity() + 1;
        }
    }
    kept += file->records.capacity() * sizeof(history::Record) - file->records.size() * sizeof(history::Record);

    std::printf("history of %d records: %.1f MiB\n", count, static_cast<double>(file_size) / (1 << 20));
    std::printf("process CPU: read %.1f ms, table and chart model %.1f ms, first frame %.1f ms; total %.1f ms (limit 150)\n",
                t1 - t0, t2 - t1, t3 - t2, t3 - t0);
    std::printf("first frame: %zu bytes to the terminal\n", counter->bytes);
    std::printf("records kept: %.1f MiB; peak resident size grew %.1f MiB while reading (limit 2x the records)\n",
                static_cast<double>(kept) / (1 << 20), static_cast<double>(rss_read - rss_before) / 1024.0);
    std::filesystem::remove_all(dir);
    return 0;
}
