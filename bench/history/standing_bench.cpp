// Usage: standing_bench [RECORDS] [BY_RECORDS]   (defaults 10000 and 100000)
//
// Where the player stands, with the CPU time of the whole process (every thread):
// - the usual curve from RECORDS records in memory, for a champion and role played lately and
//   for ones never played (every record scanned twice), and at start: reading RECORDS records
//   with their curves from a file, then the curve;
// - `--by` over BY_RECORDS records: reading them from a file (without curves), choosing the
//   games, the figures by champion, role and opponent and their text and CSV.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "history_view/figures.hpp"
#include "history/reader.hpp"
#include "history/record_json.hpp"
#include "history_view/table.hpp"
#include "history/usual.hpp"

namespace history = lanewatch::history;

namespace {

double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A Summoner's Rift match (every 7th an ARAM) of 20 to 44 minutes at about 7 CS a minute,
// with its curve every 30 s, as the recorder writes it.
history::Record synthetic_match(std::mt19937& rng, int index) {
    static const char* champions[] = {"Ahri",  "Kai'Sa", "Miss Fortune", "Nunu & Willump", "Lee Sin", "Syndra",
                                      "Zyra",  "Lux",    "Jinx",         "Garen",          "Orianna", "Thresh"};
    static const char* roles[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};
    history::Record r;
    r.ended_at = "2026-12-20T17:43:52Z";
    r.game_mode = index % 7 == 0 ? "ARAM" : "CLASSIC";
    r.map = 11;
    r.player = "Lanewatcher#EUW";
    r.champion = champions[index % 12];
    r.role = r.game_mode == "ARAM" ? "" : roles[index % 5];
    r.result = index % 11 == 0 ? history::MatchResult::Unfinished
                               : (index % 2 == 0 ? history::MatchResult::Win : history::MatchResult::Loss);
    r.cs_source = "screen";
    r.opponent_champion = r.role == "JUNGLE" ? "" : champions[(index + 5) % 12];
    const double minutes = 20.0 + index % 25;
    r.length_s = minutes * 60.0;
    std::poisson_distribution<int> half_minute(3.5);
    std::int64_t cs = 0;
    for (double m = 0.5; m <= minutes; m += 0.5) {
        if (m > 1.5) cs += half_minute(rng);
        r.curve.push_back({m, cs});
        if (m == 10.0) r.cs_at_10 = cs;
        if (m == 15.0) r.cs_at_15 = cs;
        if (m == 20.0) r.cs_at_20 = cs;
    }
    // What the recorder keeps besides: the lane's maxima and the API's figures, in steps of 10.
    r.first_wave_s = 65.0;
    if (r.cs_at_10) r.max_at_10 = 107, r.api_cs_at_10 = *r.cs_at_10 / 10 * 10;
    if (r.cs_at_15) r.max_at_15 = 171, r.api_cs_at_15 = *r.cs_at_15 / 10 * 10;
    if (r.cs_at_20) r.max_at_20 = 235;
    if (!r.opponent_champion.empty()) {
        if (r.api_cs_at_10) r.opponent_cs_at_10 = std::max<std::int64_t>(0, *r.api_cs_at_10 - 10 + index % 3 * 10);
        if (r.api_cs_at_15) r.opponent_cs_at_15 = std::max<std::int64_t>(0, *r.api_cs_at_15 - 10 + index % 3 * 10);
    }
    r.cs = cs;
    r.cs_per_min = static_cast<double>(cs) / minutes;
    r.best_cs_per_min = r.cs_per_min + 1.0;
    r.opponent_cs_per_min = r.cs_per_min - 0.5;
    r.screen_share = 0.9;
    return r;
}

std::vector<history::Record> synthetic_history(int count) {
    std::mt19937 rng(2999);
    std::vector<history::Record> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) records.push_back(synthetic_match(rng, i));
    return records;
}

void write_history(const std::filesystem::path& path, const std::vector<history::Record>& records) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& r : records) out << history::to_line(r);
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int by_count = argc > 2 ? std::atoi(argv[2]) : 100000;
    const auto dir = std::filesystem::temp_directory_path() / ("lanewatch-standing-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    // The usual curve.
    const auto records = synthetic_history(count);
    const history::Record& last = records.back();
    const history::UsualQuery played{last.champion, last.role, last.game_mode};
    const history::UsualQuery never{"Smolder", "NONE", "CLASSIC"};
    constexpr int kRuns = 50;
    std::size_t points = 0;
    for (const auto& [what, query] : {std::pair{"played lately", played}, std::pair{"never played", never}}) {
        const double t0 = cpu_ms();
        for (int i = 0; i < kRuns; ++i) points += history::usual_curve(records, query).points.size();
        std::printf("usual curve from %d records, %s: %.3f ms process CPU (limit 30)\n", count, what,
                    (cpu_ms() - t0) / kRuns);
    }
    const auto usual_path = dir / "usual.jsonl";
    write_history(usual_path, records);
    const double s0 = cpu_ms();
    auto file = history::read_history(usual_path, /*with_curve=*/true);
    if (!file) return 1;
    const double s1 = cpu_ms();
    const auto usual = history::usual_curve(file->records, played);
    const double s2 = cpu_ms();
    std::printf("at start: reading %d records with curves %.1f ms, then the usual curve %.3f ms (\"%s\", %zu points)\n",
                count, s1 - s0, s2 - s1, usual.legend.c_str(), usual.points.size());
    for (const auto& [what, query] : {std::pair{"played lately", played}, std::pair{"never played", never}}) {
        const double t0 = cpu_ms();
        std::string text(std::filesystem::file_size(usual_path), '\0');
        std::ifstream(usual_path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
        const auto from_text = history::usual_curve_from_text(text, query);
        points += from_text.points.size();
        std::printf("at start from the file's text, %s: %.1f ms (the file's %.1f MiB read and searched; limit 30)\n",
                    what, cpu_ms() - t0, static_cast<double>(text.size()) / (1 << 20));
    }

    // As the dashboard takes it when a match starts: the file opened, read and searched.
    for (const auto& [what, query] : {std::pair{"played lately", played}, std::pair{"never played", never}}) {
        const double t0 = cpu_ms();
        const auto from_file = history::usual_curve_from_file(usual_path, query);
        if (!from_file) return 1;
        points += from_file->points.size();
        std::printf("at match start from the file, %s: %.1f ms process CPU (limit 30)\n", what, cpu_ms() - t0);
    }

    // --by.
    const auto by_path = dir / "by.jsonl";
    write_history(by_path, synthetic_history(by_count));
    const double b0 = cpu_ms();
    auto by_file = history::read_history(by_path, /*with_curve=*/false);
    if (!by_file) return 1;
    const double b1 = cpu_ms();
    const auto games = history::select_games(*by_file, {});
    std::size_t bytes = 0;
    double figures_ms[3] = {};
    for (const auto by : {history::GroupBy::Champion, history::GroupBy::Role, history::GroupBy::Opponent}) {
        const double f0 = cpu_ms();
        const auto figures = history::figures_by(games, {.by = by});
        bytes += history::figures_text(figures).size() + history::figures_csv(figures).size();
        figures_ms[static_cast<int>(by)] = cpu_ms() - f0;
    }
    std::printf("--by over %d records: reading %.1f ms; figures with text and CSV by champion %.1f ms, role %.1f ms, "
                "opponent %.1f ms; reading and one grouping at most %.1f ms (limit 1000)\n",
                by_count, b1 - b0, figures_ms[0], figures_ms[1], figures_ms[2],
                b1 - b0 + std::max({figures_ms[0], figures_ms[1], figures_ms[2]}));
    std::filesystem::remove_all(dir);
    return points > 0 && bytes > 0 ? 0 : 1;
}
